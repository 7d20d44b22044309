-- The action list. Ids 1 to 5 are the built-in power actions; id 6 does
-- nothing at all, so that a user can try the timer safely; 7 locks the
-- screen and 8 shows a reminder. Rows added by
-- the program get their id from SQLite and leave description empty.
CREATE TABLE action (
    id          INTEGER PRIMARY KEY AUTOINCREMENT,
    aname       TEXT,
    run         TEXT,
    description TEXT
);
INSERT INTO action (id, aname, run, description) VALUES
    (1, '关机', '', '关闭计算机并切断电源'),
    (2, '重新启动', '', '关闭计算机后重新启动'),
    (3, '注销', '', '结束当前用户的会话'),
    (4, '休眠', '', '保存内存内容到磁盘后关机'),
    (5, '待机', '', '进入低功耗的睡眠状态'),
    (6, '试运行', '', '只计时，不执行任何操作'),
    (7, '锁定屏幕', '', '锁定屏幕，程序继续运行'),
    (8, '提醒', '', '显示一段提醒文字，不做其他操作');
-- The programs a user adds get their ids from 9 on; files made before ids
-- 7 and 8 had rows get them at the next start.
INSERT INTO sqlite_sequence (name, seq) SELECT 'action', 8
    WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'action');
UPDATE sqlite_sequence SET seq = 8 WHERE name = 'action' AND seq < 8;
-- Which rows of the program's own a file has: 1 once it has lock and remind.
PRAGMA user_version = 1;
