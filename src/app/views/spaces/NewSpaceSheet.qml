import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The sheet in which the user creates a Space. The service takes only the name; the description, the
// retention and the public-link choice are collected for the form's sake and go nowhere.
TolvoSheet {
    id: root
    objectName: "newSpaceSheet"

    required property AppViewModel appVM

    property alias name: nameField.text
    property alias description: descriptionField.text
    property alias isPublic: publicToggle.checked
    // The chosen FileExpiryOption: the picker lists them in declaration order.
    readonly property int defaultExpiry: expiryPicker.currentIndex

    readonly property bool canCreate: name.trim() !== ""

    function createSpace() {
        if (!canCreate)
            return
        // Sent as typed, surrounding white space included.
        appVM.createSpace(name)
        close()
    }

    title: "Create New Space"
    width: 380

    onOpened: nameField.field.forceActiveFocus()

    // The form and its buttons.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 20

        Keys.onReturnPressed: root.createSpace()
        Keys.onEnterPressed: root.createSpace()

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14

            FormTextField {
                id: nameField
                objectName: "newSpaceName"
                field.objectName: "newSpaceNameInput"
                Layout.fillWidth: true
                label: "Space Name"
                placeholderText: "e.g. Client Deliverables, Legal Briefs"
                fontSize: TolvoTheme.bodySize
            }
            FormTextField {
                id: descriptionField
                objectName: "newSpaceDescription"
                field.objectName: "newSpaceDescriptionInput"
                Layout.fillWidth: true
                label: "Description (Optional)"
                placeholderText: "What goes inside this space?"
                fontSize: TolvoTheme.detailSize
            }
            FormField {
                Layout.fillWidth: true
                label: "Default Retention / Expiry"
                TolvoPicker {
                    id: expiryPicker
                    objectName: "newSpaceExpiry"
                    Accessible.name: "Default Retention / Expiry: " + displayText
                    width: parent.width
                    model: ViewSupport.fileExpiryOptions
                    currentIndex: 0
                }
            }
            TolvoCheckBox {
                id: publicToggle
                objectName: "newSpacePublic"
                text: "Enable Public Web Share Link"
                fontSize: TolvoTheme.detailSize
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            TolvoButton {
                objectName: "newSpaceCancel"
                text: "Cancel"
                buttonStyle: TolvoButton.Plain
                labelColor: TolvoTheme.textSecondary
                onClicked: root.close()
            }
            Item { Layout.fillWidth: true }
            TolvoButton {
                objectName: "newSpaceCreate"
                text: "Create Space"
                buttonStyle: TolvoButton.Prominent
                tint: TolvoTheme.accent
                enabled: root.canCreate
                onClicked: root.createSpace()
            }
        }
    }
}
