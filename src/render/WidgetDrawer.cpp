#include "render/WidgetDrawer.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/GameObject.h"
#include "platform/Widgets.h"

namespace Tarnwick::Render {

using namespace Platform;

namespace {

ImVec4 ToIm(const Color& c) { return {c.r, c.g, c.b, c.a}; }
bool IsWhite(const Color& c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

void CollectTexts(const GameObject& o, std::string& out) {
    for (Text* t : o.GetComponents<Text>())
        if (t->enabled() && !t->text.empty()) {
            if (!out.empty()) out += "  ";
            out += t->text;
        }
    for (Transform* ch : o.transform().children())
        if (ch->gameObject().activeInHierarchy()) CollectTexts(ch->gameObject(), out);
}

void CollectFills(const GameObject& o, std::vector<Image*>& out) {
    for (Transform* ch : o.transform().children()) {
        if (!ch->gameObject().activeInHierarchy()) continue;
        for (Image* i : ch->gameObject().GetComponents<Image>())
            if (i->enabled() && i->type == Image::Type::Filled) out.push_back(i);
        CollectFills(ch->gameObject(), out);
    }
}

}  // namespace

void WidgetDrawer::Hovered(Graphic* g) {
    if (g && g->raycastTarget && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) hoveredNow_.emplace_back(g);
}

bool WidgetDrawer::DrawWidgets(GameObject& o) {
    bool consumedChildren = false;
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        Component* comp = c.get();
        ImGui::PushID(comp);
        if (auto* b = dynamic_cast<Button*>(comp)) {
            std::string label;
            CollectTexts(o, label);
            if (label.empty()) label = o.name;
            bool selected = b->IsSelected();
            int colors = 0;
            if (!IsWhite(b->color)) {
                ImGui::PushStyleColor(ImGuiCol_Button, ToIm(Color{b->color.r * 0.6f, b->color.g * 0.6f, b->color.b * 0.6f, 0.9f}));
                ++colors;
            }
            if (selected) {
                ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0.85f, 0.2f, 1));
                ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
            }
            ImGui::BeginDisabled(!b->interactable);
            if (ImGui::Button(label.c_str())) {
                if (b->Click()) ++clicks_;
            }
            Hovered(b);
            ImGui::EndDisabled();
            if (selected) {
                ImGui::PopStyleVar();
                ImGui::PopStyleColor();
            }
            ImGui::PopStyleColor(colors);
            std::vector<Image*> fills;
            CollectFills(o, fills);
            for (Image* i : fills) {
                ImGui::SameLine();
                ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ToIm(i->color));
                ImGui::ProgressBar(i->fillAmount(), ImVec2(40, 8), "");
                ImGui::PopStyleColor();
            }
            ++drawn_;
            consumedChildren = true;
        } else if (auto* s = dynamic_cast<Slider*>(comp)) {
            float v = s->value();
            ImGui::SetNextItemWidth(180);
            ImGui::BeginDisabled(!s->interactable);
            if (ImGui::SliderFloat(("##" + o.name).c_str(), &v, s->minValue, s->maxValue, s->wholeNumbers ? "%.0f" : "%.2f"))
                s->SetValue(v);
            Hovered(s);
            ImGui::EndDisabled();
            ++drawn_;
        } else if (auto* f = dynamic_cast<InputField*>(comp)) {
            char buf[512];
            std::snprintf(buf, sizeof buf, "%s", f->text().c_str());
            ImGui::SetNextItemWidth(220);
            ImGui::BeginDisabled(!f->interactable);
            if (ImGui::InputText(("##" + o.name).c_str(), buf, sizeof buf)) f->SetText(buf);
            if (ImGui::IsItemDeactivatedAfterEdit()) f->EndEdit();
            Hovered(f);
            ImGui::EndDisabled();
            ++drawn_;
        } else if (auto* t = dynamic_cast<Text*>(comp)) {
            if (!t->text.empty()) {
                float scale = std::clamp(static_cast<float>(t->fontSize) / 16.0f, 0.6f, 2.5f);
                ImGui::SetWindowFontScale(scale);
                ImGui::TextColored(ToIm(t->color), "%s", t->text.c_str());
                ImGui::SetWindowFontScale(1.0f);
                Hovered(t);
                ++drawn_;
            }
        } else if (auto* i = dynamic_cast<Image*>(comp)) {
            if (i->type == Image::Type::Filled) {
                ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ToIm(i->color));
                ImGui::ProgressBar(i->fillAmount(), ImVec2(180, 10), "");
                ImGui::PopStyleColor();
                Hovered(i);
                ++drawn_;
            }
        } else if (auto* sr = dynamic_cast<ScrollRect*>(comp)) {
            ImGui::BeginChild(("scroll" + o.name).c_str(), ImVec2(320, 220), true);
            for (Transform* ch : o.transform().children())
                if (ch->gameObject().activeInHierarchy()) DrawObject(ch->gameObject());
            if (sr->vertical && ImGui::GetScrollMaxY() > 0)
                sr->normalizedPosition.y = 1.0f - ImGui::GetScrollY() / ImGui::GetScrollMaxY();
            ImGui::EndChild();
            consumedChildren = true;
        }
        ImGui::PopID();
        if (consumedChildren) break;
    }
    return consumedChildren;
}

void WidgetDrawer::DrawButtonRow(GameObject& o) {
    bool first = true;
    for (Transform* ch : o.transform().children()) {
        GameObject& c = ch->gameObject();
        if (!c.activeInHierarchy()) continue;
        if (!first) ImGui::SameLine();
        first = false;
        ImGui::BeginGroup();
        DrawObject(c);
        ImGui::EndGroup();
    }
}

void WidgetDrawer::DrawObject(GameObject& o) {
    ImGui::PushID(&o);
    if (!DrawWidgets(o)) {
        int buttons = 0, active = 0;
        for (Transform* ch : o.transform().children())
            if (ch->gameObject().activeInHierarchy()) {
                ++active;
                if (ch->gameObject().GetComponent<Button>()) ++buttons;
            }
        if (buttons >= 2 && buttons == active)
            DrawButtonRow(o);
        else
            for (Transform* ch : o.transform().children())
                if (ch->gameObject().activeInHierarchy()) DrawObject(ch->gameObject());
    }
    ImGui::PopID();
}

void WidgetDrawer::Draw(Scene& scene, float width, float height) {
    drawn_ = 0;
    hoveredNow_.clear();
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>())
        if (c->enabled()) canvases.push_back(c);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const ImVec2 anchors[4] = {{10, 10}, {width - 10, 10}, {10, height - 10}, {width - 10, height - 10}};
    const ImVec2 pivots[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        GameObject& root = canvases[i]->gameObject();
        std::size_t k = i % 4;
        ImVec2 at = anchors[k];
        if (i >= 4) at.y += static_cast<float>(i / 4) * 40.0f * (k < 2 ? 1.0f : -1.0f);
        ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivots[k]);
        ImGui::SetNextWindowBgAlpha(0.6f);
        std::string title = root.name + "##" + std::to_string(reinterpret_cast<std::uintptr_t>(&root));
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoCollapse;
        if (ImGui::Begin(title.c_str(), nullptr, flags)) {
            ImGui::PushID(&root);
            if (!DrawWidgets(root))
                for (Transform* ch : root.transform().children())
                    if (ch->gameObject().activeInHierarchy()) DrawObject(ch->gameObject());
            ImGui::PopID();
        }
        ImGui::End();
    }
    // Pointer crossings, after the pass so that each widget sees one enter and one exit.
    for (auto& g : hovered_)
        if (g && std::find(hoveredNow_.begin(), hoveredNow_.end(), g) == hoveredNow_.end()) g->PointerExit();
    for (auto& g : hoveredNow_)
        if (g && std::find(hovered_.begin(), hovered_.end(), g) == hovered_.end()) g->PointerEnter();
    hovered_ = hoveredNow_;
}

}  // namespace Tarnwick::Render
