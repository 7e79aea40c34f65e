import QtQuick
import QtQuick.Controls
import TolvoCloud

// A window's content with the upload overlay's presenter above it, and a button beneath that counts
// the clicks that get through.
Item {
    id: root

    required property AppViewModel appVM
    property int behindClicks: 0

    Button {
        objectName: "behindButton"
        anchors.fill: parent
        onClicked: root.behindClicks++
    }

    UploadTakeoverPresenter {
        objectName: "presenter"
        appVM: root.appVM
        anchors.fill: parent
        z: 100
    }
}
