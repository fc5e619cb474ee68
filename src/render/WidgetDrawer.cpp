/*
 * Draws a scene's canvases through ImGui, one screen-wide window per canvas, and hands clicks,
 * edits and pointer crossings back to the widgets. Prepare goes first, before ImGui picks its
 * hovered window: it finds the topmost canvas with a widget under the mouse and makes it the
 * owner. Draw then paints the canvases in sorting order, lets only the owner take the mouse and
 * clears the owner at the end, so each Draw needs its own Prepare or no canvas reacts to the
 * pointer.
 */
#include "render/WidgetDrawer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/GameObject.h"
#include "platform/Widgets.h"

namespace Tarnwick::Render {

using namespace Platform;

namespace {

ImU32 ToU32(const Color& c, float alpha = 1) {
    return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, c.a * alpha});
}
// White means that no colour was chosen, for buttons and images alike; alpha plays no part.
bool IsWhite(const Color& c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

// Searches the object and its active descendants, since a button's caption may sit in a child.
// Disabled or empty texts do not count.
bool HasText(const GameObject& o) {
    for (Text* t : o.GetComponents<Text>())
        if (t->enabled() && !t->text.empty()) return true;
    for (Transform* ch : o.transform().children())
        if (ch->gameObject().activeInHierarchy() && HasText(ch->gameObject())) return true;
    return false;
}

// While a field has the keyboard ImGui edits its own copy of the text: every
// edit goes to the field first (which may filter or mask it), and whatever
// the field then holds replaces the copy, so a password is never drawn and
// a filtered nickname shows as the game keeps it.
int SyncField(ImGuiInputTextCallbackData* data) {
    auto* field = static_cast<InputField*>(data->UserData);
    std::string shown(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) field->SetText(shown);
    // This runs on the every-frame callback as well as on edits, so text the game changes while
    // the field has focus shows up too.
    if (field->text() != shown) {
        data->DeleteChars(0, data->BufTextLen);
        const std::string& kept = field->text();
        // One byte of the buffer stays free for the terminator; longer text is cut.
        const std::size_t room = static_cast<std::size_t>(std::max(0, data->BufSize - 1));
        data->InsertChars(0, kept.c_str(), kept.c_str() + std::min(kept.size(), room));
    }
    return 0;
}

}  // namespace

CanvasFit CanvasFit::For(float width, float height) {
    CanvasFit f;
    f.scale = std::max(0.05f, std::min(width / 1920.0f, height / 1080.0f));
    f.offset = {(width - 1920.0f * f.scale) * 0.5f, (height - 1080.0f * f.scale) * 0.5f};
    return f;
}

void WidgetDrawer::DrawWidgets(GameObject& o, Layer layer) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const auto& c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled()) continue;
        // Texts wait for the second pass, so no shape of the same canvas can cover them.
        const Layer mine = dynamic_cast<Text*>(g) ? Layer::Texts : Layer::Shapes;
        if (mine != layer) continue;
        Vec2 p = fit_.ToScreen(g->position);
        Vec2 size = g->size * fit_.scale;
        ImVec2 a{p.x, p.y}, b{p.x + size.x, p.y + size.y};
        // The far edges are excluded, so two widgets sharing an edge are not both hit.
        bool inside = mouse_.x >= a.x && mouse_.x < b.x && mouse_.y >= a.y && mouse_.y < b.y;
        if (inside && g->raycastTarget && pointerCanvas_) hoveredNow_.emplace_back(g);  // once: each widget has one layer
        // The widget's address keeps equal labels such as "##s" apart from one widget to the next.
        ImGui::PushID(g);
        ImGui::SetCursorScreenPos(a);
        if (auto* button = dynamic_cast<Button*>(g)) {
            int colors = 0;
            if (!IsWhite(button->color)) {
                Color k = button->color;
                ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(k.r * 0.6f, k.g * 0.6f, k.b * 0.6f, 0.85f));
                ++colors;
            }
            // Kept in a variable because the click below may change the selection, and the pops
            // must match the pushes.
            bool selected = button->IsSelected();
            if (selected) {
                ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0.85f, 0.2f, 1));
                ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
            }
            ImGui::BeginDisabled(!button->interactable);
            // The object's name is the caption only when no text would be drawn over the button.
            // ImGui hides everything from "##" on.
            std::string label = (HasText(o) ? std::string() : o.name) + "##b";
            // Only presses that Click() accepts are counted.
            if (ImGui::Button(label.c_str(), {size.x, size.y}) && button->Click()) ++clicks_;
            ImGui::EndDisabled();
            if (selected) {
                ImGui::PopStyleVar();
                ImGui::PopStyleColor();
            }
            ImGui::PopStyleColor(colors);
        } else if (auto* slider = dynamic_cast<Slider*>(g)) {
            float v = slider->value();
            ImGui::SetNextItemWidth(size.x);
            ImGui::BeginDisabled(!slider->interactable);
            // The format does more than display: by default ImGui rounds the dragged value to it,
            // so "%.0f" yields whole numbers.
            if (ImGui::SliderFloat("##s", &v, slider->minValue, slider->maxValue, slider->wholeNumbers ? "%.0f" : "%.2f"))
                slider->SetValue(v);
            ImGui::EndDisabled();
        } else if (auto* field = dynamic_cast<InputField*>(g)) {
            // Text beyond 511 bytes is cut here, and the buffer is terminated in any case.
            char buf[512];
            std::snprintf(buf, sizeof buf, "%s", field->text().c_str());
            ImGui::SetNextItemWidth(size.x);
            ImGui::BeginDisabled(!field->interactable);
            ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_CallbackAlways;
            if (field->contentType == InputField::ContentType::Password) flags |= ImGuiInputTextFlags_Password;
            // The padding stretches the one-line field to the widget's height: 40 high with a 16
            // pixel font gives 12 above and below.
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {8, std::max(2.0f, (size.y - ImGui::GetFontSize()) * 0.5f)});
            ImGui::InputText("##f", buf, sizeof buf, flags, SyncField, field);
            ImGui::PopStyleVar();
            // True once, when the field loses focus after a change; leaving it unedited does not
            // call EndEdit.
            if (ImGui::IsItemDeactivatedAfterEdit()) field->EndEdit();
            ImGui::EndDisabled();
        } else if (auto* text = dynamic_cast<Text*>(g)) {
            if (!text->text.empty()) {
                // A one-line box sets the size by its height; a taller box is a
                // paragraph in the text's own size, wrapped to the box.
                const float line = std::min(g->size.y, 40.0f) * 0.75f;
                // The box counts for at most 40 units, so line never exceeds 30. A 30 high box
                // with font size 14 gives 22.5 units and stays on one line; a 200 high box with
                // font size 36 gives 36 units and, being over 79.2, wraps.
                const float units = std::max(static_cast<float>(text->fontSize), line);
                const float px = std::clamp(units * fit_.scale, 11.0f, 64.0f);
                const bool paragraph = g->size.y >= 2.2f * units;
                dl->AddText(ImGui::GetFont(), px, a, ToU32(text->color), text->text.c_str(), nullptr,
                            paragraph ? size.x : 0.0f);
            }
        } else if (auto* image = dynamic_cast<Image*>(g)) {
            // The order of the cases matters: a filled image is a bar growing from the left over a
            // dark track, a coloured one is a plain block even if it has a sprite, and a white one
            // without a sprite paints nothing.
            if (image->type == Image::Type::Filled) {
                dl->AddRectFilled(a, b, IM_COL32(0, 0, 0, 90));
                dl->AddRectFilled(a, {a.x + size.x * image->fillAmount(), b.y}, ToU32(image->color, 0.45f));
            } else if (!IsWhite(image->color)) {
                dl->AddRectFilled(a, b, ToU32(image->color));
            } else if (!image->sprite.empty()) {
                // No art: an icon is a quiet frame where the picture would be.
                dl->AddRectFilled(a, b, IM_COL32(255, 255, 255, 40), 4.0f);
                dl->AddRect(a, b, IM_COL32(255, 255, 255, 120), 4.0f);
            }
        } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
            // A missing lookup, an empty name and a result of 0 all lead to the flat rectangle
            // below.
            const unsigned texture = textureOf && !raw->texture.empty() ? textureOf(raw->texture) : 0u;
            if (texture) {
                // GL pictures start at the bottom row.
                dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)), a, b, {0, 1}, {1, 0},
                             ToU32(raw->color));
            } else {
                dl->AddRectFilled(a, b, ToU32(raw->color, 0.8f));
            }
        }
        ImGui::PopID();
        ++drawn_;
    }
}

// Parents draw before their children, so children lie on top within a layer. The depth limit
// bounds the recursion.
void WidgetDrawer::DrawObject(GameObject& o, int depth, Layer layer) {
    if (!o.activeInHierarchy() || depth > 64) return;
    // A nested canvas is drawn in its own pass, in its own order.
    if (depth > 0)
        if (auto* c = o.GetComponent<Canvas>(); c && c->enabled()) return;
    DrawWidgets(o, layer);
    for (Transform* ch : o.transform().children()) DrawObject(ch->gameObject(), depth + 1, layer);
}

// Skips the same objects as DrawObject, so that only what is drawn can claim the pointer. Texts
// are left out: a label alone does not make its canvas the owner.
bool WidgetDrawer::CatchesPointer(const GameObject& o, int depth) const {
    if (!o.activeInHierarchy() || depth > 64) return false;
    if (depth > 0)
        if (auto* c = o.GetComponent<Canvas>(); c && c->enabled()) return false;
    for (const auto& c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || !g->raycastTarget || dynamic_cast<Text*>(g)) continue;
        const Vec2 a = fit_.ToScreen(g->position), b = fit_.ToScreen(g->position + g->size);
        if (mouse_.x >= a.x && mouse_.x < b.x && mouse_.y >= a.y && mouse_.y < b.y) return true;
    }
    for (Transform* ch : o.transform().children())
        if (CatchesPointer(ch->gameObject(), depth + 1)) return true;
    return false;
}

std::vector<Canvas*> WidgetDrawer::SortedCanvases(Scene& scene) const {
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>())
        if (c->enabled()) canvases.push_back(c);
    // Stable, so canvases with equal order keep the order in which they were found.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

// Prepare finds the windows by this name, so Draw must open them under the same one; the object's
// address makes it unique.
std::string WidgetDrawer::WindowTitle(const Canvas& canvas) {
    return "##canvas" + std::to_string(reinterpret_cast<std::uintptr_t>(&canvas.gameObject()));
}

void WidgetDrawer::Prepare(Scene& scene, float width, float height, Vec2 mouse) {
    mouse_ = mouse;
    fit_ = CanvasFit::For(width, height);
    const std::vector<Canvas*> canvases = SortedCanvases(scene);
    owner_ = nullptr;
    // No early exit: a later canvas lies higher and replaces an earlier match. If orders 0 and 5
    // both have a widget under the mouse, 5 becomes the owner.
    for (const Canvas* canvas : canvases)
        if (CatchesPointer(canvas->gameObject(), 0)) owner_ = canvas;
    // ImGui picks the hovered window from the flags its windows last had.
    for (const Canvas* canvas : canvases)
        if (ImGuiWindow* w = ImGui::FindWindowByName(WindowTitle(*canvas).c_str())) {
            // A canvas not drawn before has no window yet and is passed over; Draw gives it its
            // flags.
            if (canvas == owner_) w->Flags &= ~ImGuiWindowFlags_NoMouseInputs;
            else w->Flags |= ImGuiWindowFlags_NoMouseInputs;
        }
}

void WidgetDrawer::Draw(Scene& scene, float width, float height, Vec2 mouse) {
    drawn_ = 0;
    hoveredNow_.clear();
    mouse_ = mouse;
    fit_ = CanvasFit::For(width, height);
    for (Canvas* canvas : SortedCanvases(scene)) {
        GameObject& root = canvas->gameObject();
        pointerCanvas_ = canvas == owner_;
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({width, height});
        const std::string title = WindowTitle(*canvas);
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
        // Every canvas is a window over the whole screen: only the one that owns the pointer takes it.
        if (!pointerCanvas_) flags |= ImGuiWindowFlags_NoMouseInputs;
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        if (ImGui::Begin(title.c_str(), nullptr, flags)) {
            // Windows stack in the canvases' order, whenever each first appeared.
            ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
            // Each layer walks the whole tree, so every shape of the canvas is down before its
            // first text.
            for (Layer layer : {Layer::Shapes, Layer::Texts}) DrawObject(root, 0, layer);
        }
        // ImGui wants End after each Begin, even one that returned false.
        ImGui::End();
        ImGui::PopStyleVar();
    }
    // Cleared so that a canvas destroyed before the next Prepare is not kept as a stale pointer.
    owner_ = nullptr;
    // Crossings after the pass, so that each widget sees one enter and one exit.
    for (auto& g : hovered_)
        if (g && std::find(hoveredNow_.begin(), hoveredNow_.end(), g) == hoveredNow_.end()) g->PointerExit();
    // The exits have all gone out by now, so moving between widgets ends the old hover before the
    // new one starts.
    for (auto& g : hoveredNow_)
        if (g && std::find(hovered_.begin(), hovered_.end(), g) == hovered_.end()) g->PointerEnter();
    // The next pass compares against this list; a widget found in both gets no call.
    hovered_ = hoveredNow_;
}

}  // namespace Tarnwick::Render
