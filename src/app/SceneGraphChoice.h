#pragma once

#include <QByteArrayView>

// Which renderer Qt Quick draws the program's windows with.
//
// Where OpenGL is itself drawn by the CPU (Mesa's llvmpipe on a machine or virtual display without a
// GPU), Qt Quick's OpenGL renderer redraws the whole window on every frame through a software
// rasteriser: a list that changes each frame costs ~10 ms of CPU a frame. Qt Quick's software renderer
// repaints only the parts of the window that changed and draws the same picture, less the backdrop blur
// (the overlay dims the window without it). So on such a display the software renderer is used.
namespace SceneGraphChoice {

// Called once, after the application object exists and before the first window is made. A renderer the
// user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) or the program set before stands.
void apply();

// Whether an OpenGL renderer string names a rasteriser that runs on the CPU.
bool isSoftwareRasteriser(QByteArrayView glRenderer);

} // namespace SceneGraphChoice
