#pragma once
// The designer's window: menus and tool bars over the edited template, the sheet tabs, rulers and drawing,
// the inspector and the insert lists. It holds no rule of its own: every edit is the document's.

#include "designer/designdocument.h"

#include <QMainWindow>
#include <memory>

class Prompt;
class QLabel;
class QTabBar;
class QComboBox;

namespace report {
class Engine;
}

namespace design {

class DesignScene;
class DesignView;
class Inspector;
class InsertPanel;
class PropertyModel;
class Ruler;

class DesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    // Edits `t` (read from `path`, empty for a new one) with the engine's data sources, variables and
    // functions; saving also gives the engine the saved template.
    DesignerWindow(report::Engine &engine, Prompt &prompt, report::Template t, QString path, QWidget *parent = nullptr);
    ~DesignerWindow() override;

    DesignDocument &document() { return *m_doc; }
    DesignScene *scene() const { return m_scene; }
    DesignView *view() const { return m_view; }
    Inspector *inspector() const { return m_inspector; }
    InsertPanel *lists() const { return m_lists; }
    PropertyModel *properties() const { return m_properties; }
    // An action by its object name ("actZapisz", "actWstawTekst", "actWstawKwote", ...).
    QAction *action(const QString &name) const;
    bool savedOnce() const { return m_savedOnce; }

    // Writes the template to its file (asking for a name when it has none); false when that did not happen.
    bool save();
    bool saveAs();
    // Opens another template or starts a new one, asking about unsaved changes first.
    void openFile(const QString &path);
    void newTemplate();
    // Prepares the template as it stands and shows it in the preview; a fault is shown, not thrown.
    void preview();
    // Inserts into the current band (objects) or the first dialog page (controls, one is made if needed).
    void insertObject(report::ObjectKind kind);
    void insertControl(report::ControlKind kind);
    // A text from the lists: appended to the selected text, else a new text object holding it.
    void insertText(const QString &text);
    // Enter on the drawing: the text editor for a text object, else the inspector.
    void editSelection();
    // "Zapisać zmiany w szablonie?" when there are changes; true when the template may be left.
    bool maySwitch();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildActions();
    void buildLayout();
    void refreshTabs();
    void refreshLists();
    void updateTitle();
    void updateActions();
    void pageSetup();
    void addBand();
    void editVariables();
    void insertPicture();
    void copy();
    void paste();
    void cycleFocus();
    std::optional<QString> editText(const QString &caption, const QString &text);

    report::Engine &m_engine;
    Prompt &m_prompt;
    std::unique_ptr<DesignDocument> m_doc;
    DesignScene *m_scene = nullptr;
    DesignView *m_view = nullptr;
    Ruler *m_hRuler = nullptr;
    Ruler *m_vRuler = nullptr;
    QTabBar *m_tabs = nullptr;
    Inspector *m_inspector = nullptr;
    PropertyModel *m_properties = nullptr;
    InsertPanel *m_lists = nullptr;
    QComboBox *m_zoom = nullptr;
    QLabel *m_position = nullptr;
    QString m_listsSignature;
    bool m_savedOnce = false;
    bool m_fitted = false;
    // What the engine held when the designer opened or last saved, given back after a preview.
    std::optional<std::pair<report::Template, QString>> m_held;
    // Where the mouse last pressed in a band: new objects go there.
    int m_pressBand = -1;
    QPointF m_pressAt;
};

} // namespace design
