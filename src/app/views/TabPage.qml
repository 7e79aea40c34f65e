import QtQuick
import QtQuick.Layouts
import TolvoCloud

// A tab's view inside the main window's stack: made the first time its tab is shown, then kept, so
// start-up pays only for the first tab and a tab keeps its state while another is shown.
Loader {
    id: root

    required property AppViewModel appVM
    // The view's file, next to this one.
    required property string view

    objectName: view + "Page"
    active: false

    function reveal() {
        if (StackLayout.isCurrentItem && !active) {
            setSource(view + ".qml", { appVM: appVM })
            active = true
        }
    }

    StackLayout.onIsCurrentItemChanged: reveal()
    Component.onCompleted: reveal()
}
