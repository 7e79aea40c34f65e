pragma Singleton
import QtQuick
import TolvoCloud

// The application's colours and type sizes, built once and shared by every view.
QtObject {
    readonly property color textPrimary: "#0F172A"
    readonly property color accent: "#0EA5E9"
    readonly property color surface: "#FFFFFF"
    readonly property color background: "#F8FAFC"
    readonly property color border: "#E2E8F0"
    readonly property color subtleFill: "#F1F5F9"
    // A quiet fill for what sits on a list row: seen on both row colours (controlBackground, subtleFill).
    readonly property color onRowFill: "#E2E8F0"
    readonly property color textSecondary: "#64748B"
    readonly property color success: "#10B981"
    readonly property color purple: "#7C3AED"
    readonly property color warning: "#F97316"
    readonly property color yellow: "#F59E0B"

    // Second stop of the accent gradient (first stop: accent), drawn top-left to bottom-right.
    readonly property color accentGradientEnd: "#38BDF8"

    // The desktop's named colours in their light appearance.
    readonly property color controlBackground: "#FFFFFF"
    readonly property color windowBackground: "#ECECEC"
    readonly property color textBackground: "#FFFFFF"
    readonly property color red: "#FF3B30"
    readonly property color divider: Qt.rgba(0, 0, 0, 0.1)

    // The type sizes in pixels, by what the text is.
    // A page's title: the tab headers, the Space's name, the upload overlay.
    readonly property int titleSize: 20
    // A sheet's title; the title of a large empty state.
    readonly property int headingSize: 16
    // The app's name in the sidebar; the title of an empty state.
    readonly property int subheadingSize: 15
    // A settings section's title; a sync job's name.
    readonly property int sectionTitleSize: 14
    // Running text, names in lists, menu items, tabs and the labels of regular controls.
    readonly property int bodySize: 13
    // Subtitles, descriptions and details; the labels of compact fields and header buttons.
    readonly property int detailSize: 12
    // Sizes, paths, errors, field labels, notes; the labels of small buttons.
    readonly property int captionSize: 11
    // A row's line of facts, the tray panel's small print, short status words; mini buttons.
    readonly property int footnoteSize: 10
    // Badges, the smallest uppercase headers, a running sync's current file.
    readonly property int badgeSize: 9
    // The badge on a file row.
    readonly property int smallBadgeSize: 8

    // A Space's colour name; an absent or unknown name is the accent.
    function spaceColor(name) {
        switch (name) {
        case "purple": return purple
        case "green": return success
        case "orange": return warning
        case "yellow": return yellow
        default: return accent
        }
    }

    // The colour at the given opacity.
    function faded(colour, opacity) {
        return Qt.rgba(colour.r, colour.g, colour.b, opacity)
    }
}
