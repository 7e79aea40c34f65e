import QtQuick
import TolvoCloud

// A tab's view inside the main window's stack, named by its type: made the first time its tab is shown,
// then kept, so start-up loads and makes the first tab's view only and a tab keeps its state while
// another is shown.
// (The stack's own attached isCurrentItem is not used: Qt 6.4 never frees the attached object.
// Remove when the oldest supported Qt frees it with its item: then bind `current` to it.)
ViewLoader {
    id: root

    // Whether the stack shows this tab now.
    property bool current: false

    active: false

    onCurrentChanged: if (current) active = true
    Component.onCompleted: if (current) active = true
}
