import QtQuick
import TolvoCloud

// Presents a fresh New Space sheet while appVM.isPresentingNewSpaceSheet is true, and sets it back to false
// when the sheet closes, however it closes. Put one anywhere in the Spaces tab:
//     NewSpaceSheetPresenter { appVM: root.appVM }
SheetPresenter {
    id: root

    required property AppViewModel appVM

    shown: appVM.isPresentingNewSpaceSheet
    sheet: "NewSpaceSheet"
    properties: ({ appVM: root.appVM })
    onDismissed: appVM.isPresentingNewSpaceSheet = false
}
