/*
 * Hands the setting's key to the base row as its check box key and adds nothing else.
 */
#include "claPropertyEditCheckbox.h"

claPropertyEditCheckbox::claPropertyEditCheckbox(claDynamicVariables* record, const QString& caption,
                                                 const QString& key, claProject* project, bool variantAware)
    : claPropertyEdit(record, caption, project, key, variantAware) {}
