pragma Singleton
import QtQuick
import TolvoCloud

// The application's colours, built once and shared by every view.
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
