import QtQuick
import QtQuick.Layouts
import TolvoCloud

// One of the tray panel's recent uploads: the file's name and its state, errors shown only as "Failed".
RowLayout {
    id: root

    required property string fileName
    required property uploadStatus status

    objectName: "recentRow"
    spacing: 8

    SystemImage {
        name: "doc.fill"
        size: 11
        color: TolvoTheme.accent
    }
    PlainText {
        objectName: "recentFileName"
        Layout.fillWidth: true
        text: root.fileName
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: TolvoTheme.captionSize
    }
    UploadStatusView {
        objectName: "recentStatus"
        compact: true
        status: root.status
    }
}
