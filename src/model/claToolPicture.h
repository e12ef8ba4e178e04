#pragma once

#include <QImage>
#include <QString>

// The picture `name` (without ".png") of the data folder's "pictures", read once and kept; a
// picture that failed to load is tried again at the next call. Any thread.
QImage claToolPicture(const QString& name);
