// ITabWindow: the base of every page of a session window (system, transect, time
// series, navigation, CTD, edges, samples, guided summary). It ties the page to its
// Session and to the parameter catalogue as a listener of both, keeps the page's kind and titles, owns the page's child
// windows and graph handlers, and routes creation, destruction and resizing to overridable operations.
//
// Lifecycle: constructed by the page -> Init (listens from here on) ->
// window created (OnPageCreate) -> resized (OnPageSize) -> destroyed (OnPageDestroy:
// children deleted, both registrations removed) -> destructor. A page must not outlive
// its Session or the catalogue while registered. User-interface thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "plot/ui/graph_handler.h"

namespace tessaro {

class Application;
class HtmlWnd;

class ITabWindow : public SessionEventHandler,
                   public UiEventHandler,
                   public platform::ui::Window,
                   public platform::ui::IMessageFilter {
public:
    // The margin by which a page shrinks its client rectangle before placing its panel.
    static constexpr int32_t kInset = 2;

    ITabWindow() = default;
    ~ITabWindow() override;

    // Stores what the page is and registers it with the catalogue and the Session
    // (either may be null).
    void Init(int32_t kind, int32_t titleId, std::string title, std::string secondText,
              ParameterCatalog* catalog, Application* app, Session* session, int32_t lastValue);

    // The base ignores session and catalogue events.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override { return 0; }
    int32_t OnUiEvent(int32_t code, int32_t value) override { return 0; }

    int32_t Kind() const { return kind_; }
    int32_t TitleId() const { return titleId_; }
    const std::string& Title() const { return title_; }
    const std::string& SecondText() const { return secondText_; }
    Session* GetSession() const { return session_; }
    ParameterCatalog* GetCatalog() const { return catalog_; }
    Application* GetApplication() const { return app_; }
    int32_t Inset() const { return inset_; }

    // Takes ownership of a child window; the page deletes it when it is destroyed.
    platform::ui::Window* AddChild(std::unique_ptr<platform::ui::Window> child);
    size_t ChildCount() const { return children_.size(); }
    // Takes ownership of a graph handler, and through it of its plot window; the page
    // deletes it before its other children when it is destroyed. Answers it.
    IGraphHandler* AddGraph(std::unique_ptr<IGraphHandler> graph);
    size_t GraphCount() const { return graphs_.size(); }
    IGraphHandler* GraphAt(size_t index) const {
        return index < graphs_.size() ? graphs_[index].get() : nullptr;
    }

    // Offers the message to each child that filters messages, in order.
    bool PreTranslateMessage(const platform::ui::Message& msg) override;

protected:
    // Creation: false stops it. The base creates nothing and lets creation continue.
    virtual bool OnPageCreate() { return true; }
    // Destruction: the base deletes the children and leaves both listener lists.
    virtual void OnPageDestroy();
    virtual void OnPageSize() {}

    bool OnCreate() final { return OnPageCreate(); }
    void OnDestroy() final { OnPageDestroy(); }
    void OnSize(int, int) final { OnPageSize(); }

private:
    void Unregister();

    int32_t kind_ = 0;
    int32_t titleId_ = 0;
    int32_t reserved_ = 255;
    int32_t inset_ = kInset;
    std::string title_;
    std::string secondText_ = " ";
    ParameterCatalog* catalog_ = nullptr;
    Application* app_ = nullptr;
    Session* session_ = nullptr;
    int32_t lastValue_ = 1;
    std::vector<std::unique_ptr<platform::ui::Window>> children_;
    std::vector<std::unique_ptr<IGraphHandler>> graphs_;
};

// The layout of a page that is one HTML panel: the panel over the page's client area less
// the inset, shown, with the listed links at the tablet text size. Nothing while the
// page is not shown.
void PlaceHtmlPanel(ITabWindow& page, HtmlWnd& panel,
                    std::initializer_list<const char*> tabletLinks);

}  // namespace tessaro
