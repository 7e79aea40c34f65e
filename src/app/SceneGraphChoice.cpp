#include "app/SceneGraphChoice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace SceneGraphChoice {

bool isSoftwareRasteriser(QByteArrayView glRenderer)
{
    // Mesa's CPU drivers name themselves so: "llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe",
    // "Software Rasterizer" (classic swrast), "SWR" (OpenSWR, in its own name "SWR (LLVM ...)").
    const QByteArray name = glRenderer.toByteArray().toLower();
    return name.startsWith("llvmpipe") || name.startsWith("softpipe") || name.contains("software rasterizer")
           || name.startsWith("swr");
}

void apply()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL
        && QQuickWindow::graphicsApi() != QSGRendererInterface::Unknown)
        return;
    // Asked of a throwaway context on an offscreen surface: what the windows' contexts would be.
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    const bool ready = context.create() && context.makeCurrent(&surface);
    const QByteArrayView renderer =
        ready ? reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER)) : nullptr;
    const bool software = !ready || isSoftwareRasteriser(renderer);
    if (ready)
        context.doneCurrent();
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace SceneGraphChoice
