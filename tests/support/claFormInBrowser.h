#pragma once

// How far a form item reaches in the browser, for the tests that hold its frame against it.
#include <QJsonObject>
#include <QString>
#include <QStringList>

// A browser script that measures the form item `itemId` on its page: the item's box ("top",
// "height"), how far below its top its lowest drawn part ends ("content"), and each drawn part's
// tag, class and extent ("parts"); {found: false} without the item.
QString claFormExtentScript(qint64 itemId);

// The "parts" of what claFormExtentScript returned, one a line of a failure's message.
QStringList claFormParts(const QJsonObject& measured);
