#pragma once

#include <QString>

namespace tarvik {

// The file store that serves the pictures of the AI-building and random-pack tiles. Its address
// is the settings key "file_store_url" when set, else the local backend's own address.
QString fileStoreBaseUrl();
QString aiBuildPictureUrl();    // <store>/logo/ai.png
QString randomPackPictureUrl(); // <store>/logo/rand.png

} // namespace tarvik
