// Error rows of the SQL-layer classes, sorted by code. Class 0x50 holds only
// its general row: user exceptions carry their own message.
#include "zkernel/base/errors/error_table.h"

namespace tqr {

const ErrorTableRow gSqlErrorTable[kSqlErrorTableSize] = {
    // 0x07 xDynamicSQLError: dynamic SQL
    {0x07000, "ERR_DYNAMIC_SQL_ERROR", "Dynamic SQL error.", "Ошибка динамического SQL."},
    {0x07001, "ERR_CLAUSE_DOESNOT_MATCH_DYNAMIC_PARAM_SPECIFICATION",
     "Using clause does not match parameter specs.",
     "Предложение USING не соответствует описанию параметров."},
    {0x07002, "ERR_CLAUSE_DOESNOT_MATCH_TARGET_SPECIFICATION", "Using clause does not match target specs.",
     "Предложение USING не соответствует описанию целевых объектов."},
    {0x07004, "ERR_CLAUSE_REQUIRED_FOR_DYNAMIC_PARAMETERS", "Using clause required for dynamic parameters.",
     "Для динамических параметров требуется предложение USING."},
    {0x07007, "ERR_CLAUSE_REQUIRED_FOR_RESULT_FIELDS", "Using clause required for result fields.",
     "Для полей результата требуется предложение USING."},
    {0x07501, "ERR_TOO_FEW_BINDING_PARAM", "It's too few binding params.",
     "Слишком мало связываемых параметров."},
    {0x07502, "ERR_IMPROPER_BINDING_PARAM", "Improper binding param at position \"%S\".",
     "Неподходящий связываемый параметр в позиции \"%S\"."},
    {0x07503, "ERR_IMPROPER_BINDING_PARAM_POSITION", "Improper binding param position \"%S\".",
     "Неподходящая позиция связываемого параметра \"%S\"."},
    {0x07504, "ERR_NAMED_SQLSTATEMENT_NOT_FOUND", "Named SqlStatement \"%S\" is not found.",
     "Именованный SqlStatement \"%S\" не найден."},

    // 0x21 xCardinalitySQLError: cardinality
    {0x21000, "ERR_CARDINALITY_VIOLATION",
     "Subquery returned more than 1 value. This is illegal when the subquery follows =, !=, <, <= , >, >=, "
     "or when the subquery is used as an expression.",
     "Подзапрос вернул более одного значения. Это недопустимо, когда подзапрос следует за =, !=, <, <= , >, "
     ">= или используется как выражение."},
    {0x21501, "ERR_TOO_FEW_VALUES", "It's too few values.", "Слишком мало значений."},
    {0x21502, "ERR_TOO_MUCH_VALUES", "It's too much values.", "Слишком много значений."},
    {0x21503, "ERR_FIELD_COUNT",
     "Only one expression can be specified in the select list when the subquery is not introduced with "
     "EXISTS.",
     "Если подзапрос не начинается с EXISTS, в списке выборки можно указать только одно выражение."},
    {0x21504, "ERR_TOO_FEW_JOIN_CONDITIONS", "It's too few join conditions.",
     "Слишком мало условий соединения."},
    {0x21505, "ERR_DUPLICATED_JOIN_CONDITION", "Duplicated join condition occurred.",
     "Обнаружено повторяющееся условие соединения."},
    {0x21506, "ERR_SUBQUERY_RETURN_NO_CURSOR", "Subquery returned no cursor.", "Подзапрос не вернул курсор."},
    {0x21507, "ERR_SUBQUERY_RETURN_TOO_MUCH_ROWS", "Subquery returns more than one row.",
     "Подзапрос возвращает более одной строки."},

    // 0x22 xDataSQLError: data exceptions
    {0x22000, "ERR_DATA_EXCEPTION", "Data Exception.", "Исключение данных."},
    {0x22001, "ERR_STRING_DATA_RIGHT_TRUNCATION", "Data exception - string data right truncated.",
     "Исключение данных - строковые данные усечены справа."},
    {0x22003, "ERR_NUMERIC_VALUE_OUT_OF_RANGE", "Arithmetic overflow occurred.",
     "Произошло арифметическое переполнение."},
    {0x22004, "ERR_NULL_VALUE_NOT_ALLOWED", "NULL value is not allowed here.",
     "Значение NULL здесь не допускается."},
    {0x22005, "ERR_ERROR_IN_ASSIGNMENT", "Error in assignment.", "Ошибка присваивания."},
    {0x22007, "ERR_INVALID_DATETIME_FORMAT", "Invalid datetime format.", "Недопустимый формат даты-времени."},
    {0x22008, "ERR_DATETIME_FIELD_OVERFLOW", "Datetime field overflow.", "Переполнение поля даты-времени."},
    {0x22011, "ERR_SUBSTRING_ERROR", "Substring error.", "Ошибка подстроки."},
    {0x22012, "ERR_DIVISION_BY_ZERO", "Divide by zero occurred.", "Произошло деление на ноль."},
    {0x22019, "ERR_INVALID_ESCAPE_CHARACTER",
     "Illegal escape character found. There are fewer bytes than necessary to form a valid character.",
     "Обнаружен недопустимый escape-символ. Байтов меньше, чем необходимо для корректного символа."},
    {0x22023, "ERR_INVALID_PARAMETER_VALUE", "Invalid parameter value.", "Недопустимое значение параметра."},
    {0x22025, "ERR_INVALID_ESCAPE_SEQUENCE",
     "Invalid pattern string. The character following the escape character must be percent sign, underscore, "
     "left square bracket, right square bracket, or the escape character.",
     "Недопустимая строка шаблона. За escape-символом должен следовать знак процента, подчёркивание, левая "
     "квадратная скобка, правая квадратная скобка или сам escape-символ."},
    {0x22027, "ERR_TRIM_ERROR", "Trim error.", "Ошибка TRIM."},
    {0x22501, "ERR_CONVERT_NOT_ALLOWED", "Convert is not allowed.", "Преобразование не допускается."},

    // 0x37 xDynSyntaxOrAccessSQLError: syntax or access in dynamic SQL
    {0x37000, "ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION_DYNAMIC_SQL", "Syntax error or prevents access.",
     "Синтаксическая ошибка или запрет доступа."},

    // 0x42 xSyntaxOrAccessSQLError: syntax or access rules
    {0x42000, "ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION", "Syntax error or access violation.",
     "Синтаксическая ошибка или нарушение прав доступа."},
    {0x42501, "ERR_SYNTAX_ERROR", "Row %S. Incorrect syntax near \"%S\". ",
     "Строка %S. Некорректный синтаксис в районе \"%S\". "},
    {0x42502, "ERR_AMBIGUOUS_COLUMN", "Ambiguous column name \"%S\"", "Неоднозначное имя колонки \"%S\""},
    {0x42504, "ERR_DUPLICATE_ALIAS",
     "Tables \"%S\" have same exposed names. Use correlation names to distinguish them.",
     "Таблицы \"%S\" имеют одинаковые видимые имена. Используйте корреляционные имена, чтобы различать их."},
    {0x42506, "ERR_UNDEFINED_FUNCTION", "\"%S\" is not a recognized function name.",
     "\"%S\" - нераспознанное имя функции."},
    {0x42507, "ERR_RESERVED_NAME", "Inadmissible reserved word using.",
     "Недопустимое использование зарезервированного слова."},
    {0x42508, "ERR_MIX_AGREGATIVE_AND_NORMAL",
     "In the SELECT clause you can use only fields listed in the GROUP BY and aggregative functions.",
     "В предложении SELECT можно использовать только поля, перечисленные в GROUP BY, и агрегатные функции."},
    {0x42509, "ERR_AGGR_FUNC_WITH_AGGR_PARAM",
     "Aggregative function cannot accept an argument, which itself is aggregative function.",
     "Агрегатная функция не может принимать аргумент, который сам является агрегатной функцией."},
    {0x42510, "ERR_AGGR_FUNC_IN_WHERE_OR_HAVING",
     "Aggregative function cannot appear in the WHERE or HAVING clause.",
     "Агрегатная функция не может находиться в предложении WHERE или HAVING."},
    {0x42511, "ERR_DATETIME_NOT_ALLOWED_IN_SUM_FUNC",
     "The sum or average aggregate function cannot take a date, time or datetime data type as an argument.",
     "Агрегатные функции суммы и среднего не могут принимать в качестве аргумента дату, время или "
     "дату-время."},
    {0x42512, "ERR_AGGR_FUNC_IMPROPER_USAGE", "Aggregative function cannot be used this way.",
     "Агрегатную функцию нельзя использовать таким образом."},
    {0x42513, "ERR_WINDOW_FUNC_IN_WHERE_OR_HAVING",
     "Window function cannot appear in the WHERE or HAVING clause.",
     "Оконная функция не может находиться в предложении WHERE или HAVING."},
    {0x42514, "ERR_WINDOW_FUNC_IN_GROUPBY", "Window function cannot appear in the GROUP BY clause.",
     "Оконная функция не может находиться в предложении GROUP BY."},
    {0x42515, "ERR_WINDOW_FUNC_OVER_FRAME", "Window function \"%S\" should have no frame clause.",
     "Оконная функция \"%S\" не должна иметь предложения рамки."},
    {0x42516, "ERR_WINDOW_RANGE_DEF", "Argument of RANGE must not contain variables.",
     "Аргумент RANGE не должен содержать переменных."},
    {0x42517, "ERR_WINDOW_ROWS_DEF", "Argument of ROWS must not contain variables.",
     "Аргумент ROWS не должен содержать переменных."},
    {0x42518, "ERR_WINDOW_AGGR_FUNC_DISTINCT", "Window functions cannot use the DISTINCT keyword.",
     "Оконные функции не могут использовать ключевое слово DISTINCT."},
    {0x42519, "ERR_WINDOW_NOT_AGGR_FUNC_FILTER",
     "FILTER clause may only be used with aggregate window functions.",
     "Предложение FILTER можно использовать только с агрегатными оконными функциями."},
    {0x42520, "ERR_WINDOW_DEF_NOT_FOUND", "Window definition \"%S\" is not found.",
     "Определение окна \"%S\" не найдено."},
    {0x42521, "ERR_WINDOW_DEF_UNDEFINED_FRAME_UNITS", "Undefined frame units.",
     "Не определены единицы рамки."},
    {0x42522, "ERR_WINDOW_DEF_FRAME_START", "Incorrect frame start definition.",
     "Некорректное определение начала рамки."},
    {0x42523, "ERR_WINDOW_DEF_FRAME_END", "Incorrect frame end definition.",
     "Некорректное определение конца рамки."},
    {0x42524, "ERR_WINDOW_DEF_UNSUPPORTED_FRAME", "Unsupported frame definition.",
     "Неподдерживаемое определение рамки."},
    {0x42525, "ERR_AGGR_FUNC_GROUPING_IMPROPER_USAGE", "Not a GROUP_BY's column \"%S\" in GROUPING argument.",
     "Колонка \"%S\" в аргументе GROUPING не входит в GROUP BY."},

    // 0x50 xUserError: user exceptions
    {0x50000, "ERR_USER_EXCEPTION", "User exception.", "Пользовательское исключение."},

    // 0x55 xZSQL_Semantic: semantic errors
    {0x55000, "ERR_SQL_SEMANTIC_ERROR", "Semantic error.", "Семантическая ошибка."},
    {0x55501, "ERR_OBJECTPTR_BAD_SPECIFICATION", "Bad specification for ObjectPtr \"%S\".",
     "Неверная спецификация ObjectPtr \"%S\"."},
    {0x55502, "ERR_COMMAND_NOT_ALLOWED", "\"%S\" is not allowed in current context.",
     "\"%S\" не допускается в текущем контексте."},
    {0x55503, "ERR_INVALID_OBJECT", "Object \"%S\" has invalid body \"%S\".",
     "Объект \"%S\" имеет недопустимое тело \"%S\"."},
    {0x55504, "ERR_RDBLINK_BAD_SPECIFICATION", "Bad specification for key field \"%S\".",
     "Неверная спецификация ключевого поля \"%S\"."},

    // 0x56 xCursorError: cursors
    {0x56000, "ERR_CURSOR_EXCEPTION", "Cursor exception.", "Исключение курсора."},
    {0x56500, "ERR_CURSOR_READONLY", "Cursor \"%S\" is read only.",
     "Курсор \"%S\" доступен только для чтения."},
    {0x56501, "ERR_CURSOR_ALREADY_OPENED", "Cursor \"%S\" is opened already.", "Курсор \"%S\" уже открыт."},
    {0x56502, "ERR_CURSOR_ALREADY_CLOSED", "Cursor \"%S\" is closed already.", "Курсор \"%S\" уже закрыт."},
    {0x56503, "ERR_CURSOR_WRONG_POSITION", "Cursor \"%S\" failed to do \"%S\".",
     "Курсору \"%S\" не удалось выполнить \"%S\"."},
    {0x56504, "ERR_CURSOR_RW_CLIENT_CURSOR", "Client-side cursor can not be writable.",
     "Клиентский курсор не может быть доступен для записи."},

    // 0x66 xBackupError: backup
    {0x66000, "ERR_BACKUP_EXCEPTION", "Backup exception.", "Исключение резервного копирования."},
    {0x66501, "ERR_INVALID_PATH", "Path \"%S\" is not valid.", "Путь \"%S\" недопустим."},
    {0x66502, "ERR_RAM_DATABASE", "Database \"%S\" is RAM-based.",
     "База данных \"%S\" размещена в оперативной памяти."},
    {0x66503, "ERR_DATABASE_FAIL", "Database \"%S\" fails on diagnose.",
     "База данных \"%S\" не прошла диагностику."},
    {0x66504, "ERR_FILECOPY_FAIL", "File \"%S\" copy failed with \"%S\" error.",
     "Копирование файла \"%S\" завершилось ошибкой \"%S\"."},

    // 0x67 xScheduleError: scheduled events
    {0x67000, "ERR_SCHEDULE_EXCEPTION", "Schedule exception.", "Исключение расписания."},
    {0x67500, "ERR_ENDSTAMP_LESS_STARTSTAMP", "Event \"%S\" end time stamp is less then start one.",
     "Время окончания события \"%S\" меньше времени начала."},
    {0x67501, "ERR_DATABASE_NOT_REGISTERED", "Event \"%S\". Database \"%S\" is not registered to the server.",
     "Событие \"%S\". База данных \"%S\" не зарегистрирована на сервере."},
    {0x67502, "ERR_EMPTY_EVENT_NAME", "Event name is empty.", "Пустое имя события."},
    {0x67503, "ERR_EMPTY_EVENT_ACTION", "Event \"%S\". Action text is empty.",
     "Событие \"%S\". Пустой текст действия."},
    {0x67504, "ERR_INTERVAL_ERROR", "Event \"%S\". Interval definition error.",
     "Событие \"%S\". Ошибка определения интервала."},
    {0x67505, "ERR_EVENT_NOT_FOUND", "Event \"%S\" is not found.", "Событие \"%S\" не найдено."},
    {0x67506, "ERR_EVENT_NAME_NOT_UNIQUE", "Event \"%S\" - name is not unique.",
     "Событие \"%S\" - имя не уникально."},

    // 0x68 xSqliteError: SQLite databases
    {0x68000, "ERR_SQLITE_EXCEPTION", "Sqlite exception.", "Исключение Sqlite."},
    {0x68500, "ERR_SQLITE_DATABASE", "Sqlite db \"%S\": Error : \"%S\".",
     "База данных Sqlite \"%S\": ошибка : \"%S\"."},
    {0x68501, "ERR_SQLITE_UNEXPECTED_SQLEXECUTE",
     "Sqlite db \"%S\": Error: call SqlSelect instead of SqlExecute.",
     "База данных Sqlite \"%S\": ошибка: вызовите SqlSelect вместо SqlExecute."},
    {0x68502, "ERR_SQLITE_ENGINE", "Sqlite error : \"%S\".", "Ошибка Sqlite : \"%S\"."},

    // 0x71 xSQLParserError: SQL parser
    {0x71000, "ERR_SQL_PARSER_ERROR", "%S", "%S"},

    // 0x72 xDuckDBError: DuckDB databases
    {0x72000, "ERR_DUCKDB_EXCEPTION", "DuckDB error.", "Ошибка DuckDB."},
    {0x72501, "ERR_DUCKDB_DATABASE", "DuckDB \"%S\": Error : \"%S\".", "DuckDB \"%S\": ошибка : \"%S\"."},

    // 0x74 xServerError: server
    {0x74000, "ERR_SERVER_EXCEPTION", "Server exception.", "Исключение сервера."},
    {0x74500, "ERR_ADMIN_CREDENTIALS_NOT_FOUND", "No admin credentials found required to create master db.",
     "Не найдены учётные данные администратора, необходимые для создания главной базы данных."},
};

}  // namespace tqr
