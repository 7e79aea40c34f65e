import QtQuick

// Stands in for the first view until the real ones arrive.
Rectangle {
    id: root

    color: "#F8FAFC"

    Text {
        objectName: "placeholderTitle"
        anchors.centerIn: parent
        text: "Tolvo Cloud"
        font.pixelSize: 20
        font.bold: true
        color: "#0F172A"
    }
}
