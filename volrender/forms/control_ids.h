// The dialogs' controls carry their resource ids as object names, so that
// hosts and tests find a control by its id.
#pragma once

#include <QString>

namespace volrender {

template <class W> W* WithId(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace volrender
