import QtQuick
import TolvoCloud

// Stands in for the first view until the real ones arrive.
Rectangle {
    id: root

    required property AppViewModel appVM

    color: "#F8FAFC"

    Column {
        anchors.centerIn: parent
        spacing: 4

        Text {
            objectName: "placeholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tolvo Cloud"
            font.pixelSize: 20
            font.bold: true
            color: "#0F172A"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "placeholderSpaces"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.appVM.storageService.spacesModel.count + " Spaces"
            font.pixelSize: 12
            color: "#64748B"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
