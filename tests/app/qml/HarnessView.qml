import QtQuick
import QtQuick.Controls
import TolvoCloud

// Exercises the view test harness: a count from a model, a click, a right click, typing and a drop.
Item {
    id: root

    required property AppViewModel appVM
    property int rightClicks: 0
    property var droppedURLs: []

    Column {
        PlainText {
            objectName: "spaceCount"
            text: root.appVM.storageService.spacesModel.count
        }
        TolvoButton {
            objectName: "createButton"
            text: "Create"
            onClicked: root.appVM.createSpace(nameField.text)
        }
        TextField {
            id: nameField
            objectName: "nameField"
            width: 200
        }
        Rectangle {
            objectName: "menuTarget"
            width: 100
            height: 30
            color: "#E2E8F0"
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: root.rightClicks++
            }
        }
        PlainText {
            objectName: "overlayName"
            text: root.appVM.activeTakeoverUpload ? root.appVM.activeTakeoverUpload.fileName : ""
        }
    }

    Popup {
        id: popup
        objectName: "popup"
        PlainText {
            objectName: "popupLabel"
            text: "In the overlay"
        }
    }

    Rectangle {
        objectName: "dropZone"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 200
        height: 200
        color: dropArea.containsDrag ? "#0EA5E9" : "#F1F5F9"

        DropArea {
            id: dropArea
            anchors.fill: parent
            keys: ["text/uri-list"]
            onDropped: drop => {
                drop.accept(Qt.CopyAction);
                root.droppedURLs = ViewSupport.fileURLs(drop.urls);
                if (root.droppedURLs.length > 0)
                    root.appVM.startTakeoverUpload(root.droppedURLs, root.appVM.storageService.currentSpace.id,
                                                   FileExpiry.FileExpiryOption.never);
            }
        }
    }
}
