#include "ui/dialogs/seams.h"

namespace vorna::ui {

DialogSeams& dialog_seams() {
    static DialogSeams seams; // UI thread only
    return seams;
}

} // namespace vorna::ui
