/*
 * Splits a multipart/form-data body into its parts, each with its name, file name, content type
 * and bytes. readForm takes the boundary from the Content-Type value, then walks the body from
 * delimiter to delimiter until the closing one.
 */
#pragma once

// Reads back what the client encodes, independent of the stand-in's own parser.

#include <QByteArray>
#include <QList>
#include <QString>

struct ReadPart {
  QString name;
  QString fileName; // empty for a text part
  QByteArray contentType;
  QByteArray data;
};

inline QList<ReadPart> readForm(const QByteArray &contentType, const QByteArray &body)
{
  QList<ReadPart> parts;
  const qsizetype at = contentType.indexOf("boundary=");
  if (at < 0)
    return parts;
  // The boundary runs to the end of the header value, so "a; boundary=xyz" gives the delimiter
  // "--xyz".
  const QByteArray dash = "--" + contentType.mid(at + 9);
  qsizetype pos = body.indexOf(dash);
  while (pos >= 0) {
    pos += dash.size();
    // Two dashes right after a delimiter mark the closing one, as in "--xyz--".
    if (body.mid(pos, 2) == "--")
      break;
    pos += 2; // CRLF after the boundary
    const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
    const qsizetype next = body.indexOf("\r\n" + dash, headerEnd);
    if (headerEnd < 0 || next < 0)
      break;
    ReadPart part;
    for (const QByteArray &line : body.mid(pos, headerEnd - pos).split('\n')) {
      const QByteArray h = line.trimmed();
      if (h.toLower().startsWith("content-type:"))
        part.contentType = h.mid(13).trimmed();
      if (h.toLower().startsWith("content-disposition:")) {
        const qsizetype n = h.indexOf("name=\"");
        part.name = QString::fromUtf8(h.mid(n + 6, h.indexOf('"', n + 6) - n - 6));
        const qsizetype f = h.indexOf("filename=\"");
        if (f >= 0)
          part.fileName = QString::fromUtf8(h.mid(f + 10, h.indexOf('"', f + 10) - f - 10));
      }
    }
    // The data stops before the CRLF that precedes the next delimiter.
    part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
    parts.append(part);
    // Skipping only that CRLF leaves pos on the next delimiter, which the loop steps over.
    pos = next + 2;
  }
  return parts;
}
