import QtQuick
import TolvoCloud

// Presents a fresh share sheet for appVM.sharingSpace while it holds a Space, and clears it when the
// sheet closes, however it closes; another Space replaces the sheet. Put one anywhere in the window:
//     ShareSpaceSheetPresenter { appVM: root.appVM }
SheetPresenter {
    id: root

    required property AppViewModel appVM

    shown: appVM.sharingSpace !== undefined
    sheet: "ShareSpaceSheet"
    properties: ({ space: appVM.sharingSpace })
    onDismissed: appVM.dismissShareSheet()
}
