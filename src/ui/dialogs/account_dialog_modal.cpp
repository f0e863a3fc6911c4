#include "ui/dialogs/account_dialog_modal.h"

#include <algorithm>
#include <string>

#include "gui/layers.h"
#include "widgets/focus.h"

namespace vorna {

namespace {
constexpr int key_escape = 41; // SDL scancode
constexpr float margin = 24;
} // namespace

AccountModal account_modal(gui::Ctx& ctx, std::string_view name, float width,
                           const std::function<void(gui::Ui&)>& body) {
    AccountModal out;
    const float W = ctx.info().width, H = ctx.info().height;
    const ThemeLook& lk = look();
    const gui::Id id = gui::make_id(0, name);
    // The frame's height is known after its body ran: last frame's height centres it.
    float& height = ctx.memory().get_or<float>(gui::make_id(id, "height"), 200.0f);
    gui::area(ctx, std::string("modal-") + std::string(name), ImRect(0, 0, W, H), gui::Layer::Overlay, true,
              [&](gui::Ui& root) {
                  const ImRect screen(0, 0, W, H);
                  const float fw = width + 2 * margin;
                  const ImRect frame(ImVec2(std::floor((W - fw) / 2), std::floor(std::max(8.0f, (H - height) / 2))),
                                     ImVec2(std::floor((W - fw) / 2) + fw,
                                            std::floor(std::max(8.0f, (H - height) / 2)) + height));
                  const gui::Response backdrop = root.interact(screen, gui::make_id(id, "backdrop"), gui::SenseClick);
                  const gui::Response on_frame = root.interact(frame, gui::make_id(id, "frame"), gui::SenseHover);
                  gui::Painter p = root.painter();
                  p.rect_filled(screen, 0, Color{0, 0, 0, 100});
                  p.rect_filled(frame, lk.radius_lg, lk.colors.card);
                  p.rect_stroke(frame, lk.radius_lg, gui::Stroke{1, lk.colors.border}, gui::StrokeKind::Inside);
                  gui::Ui inner = root.child(ImRect(ImVec2(frame.Min.x + margin, frame.Min.y + margin),
                                                    ImVec2(frame.Min.x + margin + width, H + 1e5f)),
                                             gui::Dir::TopDown, false, "body");
                  body(inner);
                  const float want = inner.min_rect().Max.y - frame.Min.y + margin;
                  if (std::fabs(want - height) > 0.5f) {
                      height = want;
                      ctx.request_repaint();
                  }
                  out.outside_click = backdrop.clicked && !on_frame.hovered && (!backdrop.pointer || !frame.Contains(*backdrop.pointer));
              });
    out.escape = ctx.input().consume_key(key_escape);
    return out;
}

void wrapped_text(gui::Ui& ui, std::string_view text, const FontId& font, Color color) {
    const float width = std::max(1.0f, ui.available_width());
    gui::Ctx& ctx = ui.ctx();
    const float line_height = std::max(gui::text_size(ctx, "Ag", font).y, font.size * 1.25f);
    size_t start = 0;
    while (start < text.size()) {
        // The longest run of whole words that fits; a single word longer than the width is cut.
        size_t end = start, fit = start;
        while (end < text.size()) {
            size_t next = text.find(' ', end + 1);
            if (next == std::string_view::npos)
                next = text.size();
            if (gui::text_size(ctx, text.substr(start, next - start), font).x > width)
                break;
            fit = next;
            end = next;
        }
        if (fit == start)
            fit = text.find(' ', start + 1) == std::string_view::npos ? text.size() : text.find(' ', start + 1);
        const gui::Galley g = gui::layout_elided(ctx, text.substr(start, fit - start), font, color, width);
        const ImRect r = ui.reserve(ImVec2(width, line_height));
        ui.painter().text(r.Min, g);
        start = fit;
        while (start < text.size() && text[start] == ' ')
            ++start;
    }
}

} // namespace vorna
