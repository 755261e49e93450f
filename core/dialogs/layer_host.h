#pragma once

#include <QList>

class QWidget;

namespace tarvik {

class DialogLayer;

// The widget inside the host window that holds the dialog layers: above the pages, below the
// overlay. Made on first use; shown only while a layer is open.
QWidget *dialogLayerHost();
// The open layers, bottom first (closed ones that are still being deleted are left out).
QList<DialogLayer *> openLayers();
// Called when a layer opens or closes: shows or hides the host and keeps the keys inside the top
// layer (focus that wanders beneath it is brought back; keys and shortcuts of widgets beneath it
// are dropped).
void layersChanged();

} // namespace tarvik
