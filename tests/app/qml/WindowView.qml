import QtQuick
import TolvoCloud

// A view whose root is a window of its own.
Window {
    required property AppViewModel appVM

    PlainText {
        objectName: "tab"
        text: appVM.selectedTab
    }
}
