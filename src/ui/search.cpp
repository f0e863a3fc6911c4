#include "ui/search.h"

#include "app/app.h"

namespace vorna::ui {

bool search_box(App& app, gui::Ui& ui, const ImRect& box, const gui::TextFieldResult& field) {
    (void)app;
    (void)ui;
    (void)box;
    (void)field;
    return false;
}

} // namespace vorna::ui
