import QtQuick
import QtQuick.Layouts

// A tab's view inside the main window's stack: made the first time its tab is shown, then kept, so
// start-up pays only for the first tab and a tab keeps its state while another is shown.
Loader {
    id: root

    active: false

    function reveal() {
        if (StackLayout.isCurrentItem)
            active = true
    }

    StackLayout.onIsCurrentItemChanged: reveal()
    Component.onCompleted: reveal()
}
