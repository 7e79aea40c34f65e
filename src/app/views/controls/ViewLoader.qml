import QtQuick
import TolvoCloud

// A Loader for a view of the module named by its type, made while `active` with `properties` as its
// initial properties (values, or Qt.binding for ones that follow a change; required ones included).
// Unlike a Loader given the view inline, the view's type, and every type it uses, loads only when the
// view is first made, so a view the first screen does not show costs start-up nothing. A new `view` or
// `properties` replaces the view with a fresh one; an empty `view` shows none.
//     ViewLoader {
//         view: "SpaceDetailView"
//         properties: ({ appVM: root.appVM, space: Qt.binding(() => root.currentSpace) })
//     }
Loader {
    id: root

    // The view's type name.
    property string view
    property var properties: ({})

    function update() {
        if (!made.complete)
            return
        if (!active || view === "")
            source = ""
        else
            setSource(ViewSupport.viewSource(view), properties)
    }

    onViewChanged: update()
    onPropertiesChanged: update()
    onActiveChanged: update()
    Component.onCompleted: {
        made.complete = true
        update()
    }

    QtObject {
        id: made
        // Set once the loader is complete, so its first properties make one view, not one each.
        property bool complete: false
    }
}
