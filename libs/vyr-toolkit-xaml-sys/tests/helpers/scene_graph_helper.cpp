// Starts the application object as every program of the layer does and prints
// two lines: the renderer Qt Quick was given ("software" or "gpu") and the GL
// renderer a context of its own finds ("none" without GL).
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <cstdio>

#include "shell.hpp"

int main() {
    if (vyr::xaml::ensure_application() == nullptr) return 2;
    // The adaptation Qt Quick will load: graphicsApi() answers the GPU interface it would use otherwise.
    const bool software = QQuickWindow::sceneGraphBackend() == QStringLiteral("software");
    std::printf("%s\n", software ? "software" : "gpu");
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    const char* renderer = nullptr;
    if (context.create() && context.makeCurrent(&surface))
        renderer = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::printf("%s\n", renderer != nullptr ? renderer : "none");
    return 0;
}
