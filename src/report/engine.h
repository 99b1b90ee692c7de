#pragma once
// The report engine: holds one template or one prepared report, the named data sources, the variable and
// user-function callbacks and the function libraries, and lays templates out into prepared pages.

#include "report/datasource.h"
#include "report/expression.h"
#include "report/model.h"
#include "report/prepared.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace report {

struct FunctionDescription {
    QString name;
    QString category;
    QString description; // "CALL(<Pattern>)/Explanation"
};

// A set of functions offered to templates; the function number is the position in names().
class FunctionLibrary {
public:
    virtual ~FunctionLibrary() = default;
    virtual QStringList names() const = 0;
    virtual QList<FunctionDescription> descriptions() const { return {}; }
    virtual Value call(int number, const Args &args) = 0;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Data sources by name (matched without regard to case); a new one replaces an old of that name.
    void addDataSource(const QString &name, std::shared_ptr<DataSource> source);
    DataSource *dataSource(const QString &name) const;
    QStringList dataSourceNames() const;
    // Sources a designer does not list.
    void setHiddenDataSources(const QStringList &names) { m_hidden = names; }
    const QStringList &hiddenDataSources() const { return m_hidden; }

    // Asked for every name the template itself does not define, in capitals; nullopt leaves it unknown.
    using VariableCallback = std::function<std::optional<Value>(const QString &upperName)>;
    void setVariableCallback(VariableCallback callback) { m_variables = std::move(callback); }
    const VariableCallback &variableCallback() const { return m_variables; }
    // Asked for a function neither built in nor in a library; nullopt leaves it unknown.
    using UserFunction = std::function<std::optional<Value>(const QString &upperName, const Args &args)>;
    void setUserFunction(UserFunction function) { m_userFunction = std::move(function); }
    void registerLibrary(std::shared_ptr<FunctionLibrary> library);
    void unregisterLibrary(const FunctionLibrary *library);
    QList<FunctionDescription> functionDescriptions() const;
    // Functions the user-function callback answers, described for a designer (ROUND2).
    void setUserFunctionDescriptions(QList<FunctionDescription> descriptions) { m_userDescriptions = std::move(descriptions); }
    // Every function a template can call, for a designer: built in, then the libraries', then the user functions.
    QList<FunctionDescription> allFunctionDescriptions() const;
    // The functions every report knows.
    static QList<FunctionDescription> builtinFunctions();

    // Names the variable callback answers, for a designer's list; the callback stays the authority.
    void setVariableNames(QStringList names) { m_variableNames = std::move(names); }
    const QStringList &variableNames() const { return m_variableNames; }
    // Values every report has: page number, page count, line number, date, time, report name.
    static QStringList systemVariables();

    // Shows the template's dialog pages before preparing; false (Cancel) stops the print. Without a
    // runner the controls keep the values stored with the template.
    using DialogRunner = std::function<bool(Template &)>;
    void setDialogRunner(DialogRunner runner) { m_dialogRunner = std::move(runner); }

    // The held template; loading one drops any prepared report. Throws FormatError.
    void loadTemplate(const QString &path);
    void setTemplate(Template t, const QString &path = {});
    bool hasTemplate() const { return m_hasTemplate; }
    Template &currentTemplate() { return m_template; }
    const QString &templatePath() const { return m_templatePath; }

    // The report's name (the print type shown to the user), kept with the prepared pages.
    void setReportName(const QString &name) { m_reportName = name; }
    const QString &reportName() const { return m_reportName; }

    // Lays the held template out into pages. False when a dialog page was cancelled; ReportError for a
    // fault in the template (an unknown name, a bad expression, an unknown data source).
    bool prepareReport();
    const PreparedReport &prepared() const { return m_prepared; }
    PreparedReport &prepared() { return m_prepared; }
    bool hasPrepared() const { return !m_prepared.pages.empty(); }

    // A prepared report from a file replaces the template. Throws FormatError.
    void loadPrepared(const QString &path);
    void setPrepared(PreparedReport report);
    bool savePrepared(const QString &path, QString *error = nullptr) const;

    // An expression evaluated outside a report: variables, functions and data sources' current records.
    Value evaluate(const QString &expression);

    // For the layout.
    std::optional<Value> callFunction(const QString &upperName, const Args &args);
    std::optional<Value> variable(const QString &upperName) const;

private:
    std::vector<std::pair<QString, std::shared_ptr<DataSource>>> m_sources;
    QStringList m_hidden;
    VariableCallback m_variables;
    UserFunction m_userFunction;
    QList<FunctionDescription> m_userDescriptions;
    QStringList m_variableNames;
    std::vector<std::shared_ptr<FunctionLibrary>> m_libraries;
    DialogRunner m_dialogRunner;
    Template m_template;
    QString m_templatePath;
    bool m_hasTemplate = false;
    QString m_reportName;
    PreparedReport m_prepared;
};

} // namespace report
