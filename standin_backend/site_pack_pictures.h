#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace standin {

// Small PNG pictures of the sample site packs and other sample data, so that a fresh machine shows
// real covers; each is drawn when first asked for. Drawn with QtCore only: the backend runs
// without a GUI.

// A cover showing a stylised web page; `hue` picks the colour scheme, `layout` the page shape (0-2).
QByteArray drawPackCover(int hue, int layout);
// The picture of the AI-building tile (a sparkle on a violet field).
QByteArray drawAiPicture();
// The picture of the random-pack tile (a die on an orange field).
QByteArray drawRandomPicture();

// A PNG (8-bit RGB) from `width` x `height` pixels given as 0xRRGGBB, row by row.
QByteArray encodePng(int width, int height, const QList<quint32> &pixels);

} // namespace standin
