import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TolvoCloud

// The Folder Sync tab: every sync job with its live state and controls, "Sync All Now", and the sheet
// that adds a job.
Rectangle {
    id: root

    required property AppViewModel appVM

    readonly property FolderSyncService syncService: appVM.syncService
    readonly property ValueListModel jobs: syncService.jobsModel
    // While true the new-job sheet is on screen, a fresh one with its initial state each time.
    property bool isPresentingNewJobSheet: false

    color: TolvoTheme.background

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabHeader {
            Layout.fillWidth: true
            title: "Automated Folder Sync"
            subtitle: "Automatically back up and sync local folders to Tolvo Spaces."
            trailingSpacing: 10

            TolvoButton {
                objectName: "syncAllButton"
                visible: root.jobs.count > 0
                text: "Sync All Now"
                systemImage: "arrow.triangle.2.circlepath"
                fontSize: TolvoTheme.detailSize
                buttonStyle: TolvoButton.Bordered
                enabled: !root.syncService.isAnyJobSyncing
                onClicked: root.appVM.syncAll()
            }
            TolvoButton {
                objectName: "addSyncFolderButton"
                text: "Add Sync Folder"
                systemImage: "plus"
                fontSize: TolvoTheme.detailSize
                fontWeight: Font.DemiBold
                buttonStyle: TolvoButton.Prominent
                tint: TolvoTheme.accent
                onClicked: root.isPresentingNewJobSheet = true
            }
        }

        ListLayout {
            objectName: "jobsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.jobs.count > 0
            model: root.jobs

            delegate: SyncJobRow {
                appVM: root.appVM
            }
        }

        EmptyState {
            objectName: "emptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.jobs.count === 0
            spacing: 16
            circleDiameter: 80
            circleColor: TolvoTheme.accent
            systemImage: "arrow.triangle.2.circlepath.circle.fill"
            imageSize: 40
            title: "No Sync Folders Configured"
            titleSize: TolvoTheme.headingSize
            helpText: "Select any folder on your computer (Desktop, Documents, Project folders)\n"
                      + "to sync its files automatically to your cloud Spaces."
            helpSize: TolvoTheme.bodySize
            textSpacing: 4

            TolvoButton {
                objectName: "configureFirstButton"
                text: "Configure First Sync Folder"
                buttonStyle: TolvoButton.Prominent
                controlSize: TolvoButton.Regular
                tint: TolvoTheme.accent
                onClicked: root.isPresentingNewJobSheet = true
            }
        }
    }

    SheetPresenter {
        shown: root.isPresentingNewJobSheet
        sheet: "NewSyncJobSheet"
        properties: ({ appVM: root.appVM })
        onDismissed: root.isPresentingNewJobSheet = false
    }
}
