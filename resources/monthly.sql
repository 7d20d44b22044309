-- The dates picked on the monthly page, one row each, written in the date
-- format of config.ini.
CREATE TABLE monthly (
    date TEXT
);
