import QtQuick
import QtQuick.Controls
import TolvoCloud

// Texts in every format, in a column and in an open popup.
Item {
    required property AppViewModel appVM

    Column {
        PlainText {
            objectName: "plain"
            text: "<b>as it is</b>"
        }
        Text {
            objectName: "auto"
            text: "<b>bold</b>"
        }
        TextEdit {
            objectName: "rich"
            textFormat: TextEdit.RichText
            text: "rich"
        }
    }

    Popup {
        visible: true
        Label {
            objectName: "inPopup"
            text: "styled"
        }
    }
}
