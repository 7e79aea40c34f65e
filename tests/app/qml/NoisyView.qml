import QtQuick
import TolvoCloud

// A view with a mistake in a binding and a warning of its own.
Item {
    required property AppViewModel appVM

    PlainText {
        text: noSuchThing.name
    }
    Component.onCompleted: console.warn("deliberate warning")
}
