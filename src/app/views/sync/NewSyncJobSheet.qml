import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The sheet "New Folder Sync Job": a local folder, an optional name, the target Space and the schedule.
// "Start Syncing" adds the job (which runs once at once) and closes the sheet.
TolvoSheet {
    id: root

    required property AppViewModel appVM

    readonly property ValueListModel spaces: appVM.storageService.spacesModel
    property string jobName: ""
    // Empty while no folder is chosen.
    property url selectedFolderURL
    readonly property bool hasFolder: selectedFolderURL.toString() !== ""
    property string selectedSpaceId: ""
    property int frequency: SyncFrequencies.SyncFrequency.realTime

    // Each time the sheet comes on screen, replacing any earlier choice; an empty list leaves it.
    function preselectFirstSpace() {
        if (spaces.count > 0)
            selectedSpaceId = spaces.get(0).id
    }

    function chooseFolder() {
        const folder = appVM.chooseFolder()
        if (folder === undefined)
            return
        selectedFolderURL = folder
        if (jobName.length === 0)
            jobName = ViewSupport.lastPathComponent(folder)
    }

    function startSyncing() {
        if (!hasFolder)
            return
        if (spaces.count === 0)
            return
        let space = spaces.get(0)
        const chosen = spaces.indexOf(selectedSpaceId)
        if (chosen >= 0)
            space = spaces.get(chosen)
        // Taken as typed: only an empty name falls back to the folder's.
        const name = jobName.length > 0 ? jobName : ViewSupport.lastPathComponent(selectedFolderURL)
        appVM.addSyncJob(name, selectedFolderURL, space, frequency)
        close()
    }

    objectName: "newSyncJobSheet"
    title: "New Folder Sync Job"
    subtitle: "Automatically sync files from a local folder to a Tolvo Space."
    systemImage: "arrow.triangle.2.circlepath"
    symbolSize: 18
    width: 440
    borderColor: TolvoTheme.faded("black", 0.12)
    dimColor: TolvoTheme.faded("black", 0.5)
    onAboutToShow: preselectFirstSpace()

    // Return is the sheet's default action.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.opened && root.hasFolder
        onActivated: root.startSyncing()
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 14

        FormField {
            Layout.fillWidth: true
            label: "Local Folder"

            Rectangle {
                width: parent.width
                implicitHeight: folderRow.implicitHeight + 16
                radius: 6
                color: TolvoTheme.textBackground
                border.width: 1
                border.color: TolvoTheme.border
                clip: true

                RowLayout {
                    id: folderRow
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    PlainText {
                        objectName: "folderText"
                        Layout.fillWidth: true
                        text: root.hasFolder ? ViewSupport.localPath(root.selectedFolderURL)
                                             : "No folder selected"
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.pixelSize: TolvoTheme.detailSize
                        color: root.hasFolder ? TolvoTheme.textPrimary : TolvoTheme.textSecondary
                    }
                    TolvoButton {
                        objectName: "browseButton"
                        text: "Browse..."
                        onClicked: root.chooseFolder()
                    }
                }
            }
        }

        FormTextField {
            id: jobNameField
            objectName: "jobNameField"
            field.objectName: "jobNameInput"
            Layout.fillWidth: true
            label: "Sync Job Name"
            placeholderText: "e.g. Work Documents Sync"
            fontSize: TolvoTheme.detailSize
            text: root.jobName

            Connections {
                target: jobNameField.field
                function onTextEdited() { root.jobName = jobNameField.text }
            }
        }

        FormField {
            Layout.fillWidth: true
            label: "Target Tolvo Space"

            TolvoPicker {
                objectName: "spacePicker"
                Accessible.name: "Target Tolvo Space: " + displayText
                width: parent.width
                model: root.spaces
                textRole: "name"
                // Follows the list while the sheet is open; an id it no longer holds shows nothing.
                currentIndex: {
                    root.spaces.count // looked up again as the list changes
                    return root.spaces.indexOf(root.selectedSpaceId)
                }
                onActivated: index => root.selectedSpaceId = root.spaces.get(index).id
            }
        }

        FormField {
            Layout.fillWidth: true
            label: "Sync Frequency"

            TolvoPicker {
                objectName: "frequencyPicker"
                Accessible.name: "Sync Frequency: " + displayText
                width: parent.width
                model: ViewSupport.syncFrequencies
                currentIndex: root.frequency
                onActivated: index => root.frequency = index
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        TolvoButton {
            objectName: "cancelButton"
            text: "Cancel"
            onClicked: root.close()
        }
        Item { Layout.fillWidth: true }
        TolvoButton {
            objectName: "startSyncingButton"
            text: "Start Syncing"
            buttonStyle: TolvoButton.Prominent
            tint: TolvoTheme.accent
            enabled: root.hasFolder
            onClicked: root.startSyncing()
        }
    }
}
