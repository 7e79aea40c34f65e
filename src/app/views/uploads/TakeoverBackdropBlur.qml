import QtQuick
import Qt5Compat.GraphicalEffects
import TolvoCloud

// The window content behind the upload overlay, blurred. Only loaded where the renderer draws effects;
// it lies exactly over the item it blurs.
FastBlur {
    property alias sourceItem: effectSource.sourceItem

    radius: 32
    source: ShaderEffectSource {
        id: effectSource
        live: true
    }
}
