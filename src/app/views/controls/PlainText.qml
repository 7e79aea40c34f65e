import QtQuick
import TolvoCloud

// The views' text: names, paths and messages from users, the disk and the service are shown as they
// are, never read as markup. Every text of the views is one of these; a view test fails on any other.
// A screen reader reads it as the static text it is.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
