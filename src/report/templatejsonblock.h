#ifndef TEMPLATEJSONBLOCK_H
#define TEMPLATEJSONBLOCK_H

#include <QByteArray>
#include <QString>

// What a template keeps besides its text, as a JSON block in the HTML's head:
// <script type="application/json" id="ID">, which browsers and Qt's reader leave unshown.
namespace TemplateJsonBlock {

// html with the block for id holding json put before </head> (or in front when there is none).
QString embed(const QString &html, const QString &id, const QByteArray &json);
// Takes the block for id out of *html into *json; false when there is none.
bool extract(QString *html, const QString &id, QByteArray *json);

} // namespace TemplateJsonBlock

#endif
