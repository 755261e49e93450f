/*
 * Provides the site-pack test fixture: a StandinClient built with one fixed key, plus a way to
 * write test files into the temporary folder `dir`. writeFile either writes the bytes as given or
 * passes them through gzipped first. gzipped compresses the whole input with zlib in a single call
 * and adds a gzip header and trailer.
 */
#pragma once

#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "standin_backend/standin.h"
#include "support/standin_client.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <zlib.h>

// The shared stand-in client fixture, plus site-pack files to drop.
struct SitePacksFixture : StandinClient {
  // Static and inline, so every fixture instance hands the same key to the StandinClient
  // constructor.
  static inline const QString sharedKey = QStringLiteral("Vb6nQ2xW8eRt4yUi0oPa3sDf7gHj1kLz");

  SitePacksFixture() : StandinClient(sharedKey) {}

  // A file in the temporary folder; `gzip` writes gzip-compressed bytes, else plain text.
  QString writeFile(const QString &name, bool gzip, const QByteArray &content = "<html>site</html>")
  {
    const QString path = dir.filePath(name);
    QFile file(path);
    // If the file cannot be opened, the result is an empty path rather than a partly written file.
    if (!file.open(QIODevice::WriteOnly))
      return {};
    file.write(gzip ? gzipped(content) : content);
    return path;
  }

  static QByteArray gzipped(const QByteArray &content)
  {
    z_stream stream{};
    // A window-bits value of 15 + 16 tells zlib to wrap the output in a gzip header and trailer
    // instead of the zlib format.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case compressed size, plus 32 spare bytes, so a single Z_FINISH
    // call can finish the stream.
    QByteArray out(int(deflateBound(&stream, uLong(content.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.data()));
    stream.avail_in = uInt(content.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Drops the unused tail of the buffer, which was sized for the worst case.
    out.truncate(int(stream.total_out));
    deflateEnd(&stream);
    return out;
  }
};
