<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>HistoryDb</name>
    <message>
        <source>another program changed the file while it was being opened</source>
        <translation>打开时文件被别的程序改动了</translation>
    </message>
    <message>
        <source>Cannot open the history file %1: %2. This time nothing is recorded.</source>
        <translation>无法打开历史记录文件 %1：%2。本次不记录历史。</translation>
    </message>
    <message>
        <source>The history file %1 was written by a newer version of Qinglan (layout %2; this version knows up to %3) and was left as it is. This time nothing is recorded.</source>
        <translation>历史记录文件 %1 由较新版本的青岚助手写成（格式 %2，本版本只认识到 %3），未作改动。本次不记录历史。</translation>
    </message>
    <message>
        <source>the new file was found damaged again</source>
        <translation>新建的文件又被发现损坏</translation>
    </message>
    <message>
        <source>the file is damaged or another program&apos;s, and it cannot be renamed</source>
        <translation>文件已损坏或属于别的程序，又无法改名</translation>
    </message>
    <message>
        <source>The history file %1 was damaged: it was kept as %2, and a new history was started.</source>
        <translation>历史记录文件 %1 已损坏，已改名为 %2 保留，另建了新的历史记录。</translation>
    </message>
    <message>
        <source>%1, where the history belongs, is another program&apos;s database: it was kept as %2, and a new history was started.</source>
        <translation>历史记录位置上的 %1 是别的程序的数据库，已改名为 %2 保留，另建了新的历史记录。</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <source>No run has been recorded yet. Log in, then click &quot;%1&quot; once on the page &quot;%2&quot;, or run qinglan-cli run in a terminal: here you will then see each account&apos;s sign-in, tasks and points today, the points over time, and the reply to each step of the last run.</source>
        <translation>还没有运行记录。登陆后在“%2”页点一次“%1”，或者在终端运行 qinglan-cli run，这里就会有各账号今天的签到、任务和积分，积分的走势，以及上次运行的每一步回复。</translation>
    </message>
    <message>
        <source>not ended</source>
        <translation>未结束</translation>
    </message>
    <message>
        <source>done</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>needs you</source>
        <translation>需要你处理</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>中断</translation>
    </message>
    <message>
        <source>window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Today / History</source>
        <translation>今日 / 历史</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>今日</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>账号</translation>
    </message>
    <message>
        <source>Sign-in</source>
        <translation>签到</translation>
    </message>
    <message>
        <source>Tasks today</source>
        <translation>今日任务</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>积分</translation>
    </message>
    <message>
        <source>Gain today</source>
        <translation>今日增加</translation>
    </message>
    <message>
        <source>Needs you</source>
        <translation>需要你</translation>
    </message>
    <message>
        <source>Points over time</source>
        <translation>积分走势</translation>
    </message>
    <message>
        <source>Last 30 days</source>
        <translation>最近30天</translation>
    </message>
    <message>
        <source>Last 90 days</source>
        <translation>最近90天</translation>
    </message>
    <message>
        <source>Tick the accounts to draw</source>
        <translation>勾选要画出的账号</translation>
    </message>
    <message>
        <source>Last run</source>
        <translation>上次运行</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>任务</translation>
    </message>
    <message>
        <source>Reply</source>
        <translation>回复</translation>
    </message>
    <message>
        <source>%1
%2
points %3</source>
        <translation>%1
%2
积分 %3</translation>
    </message>
    <message>
        <source>yyyy-MM-dd</source>
        <translation>yyyy年M月d日</translation>
    </message>
    <message>
        <source>signed in</source>
        <translation>已签到</translation>
    </message>
    <message>
        <source>not signed in</source>
        <translation>未签到</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <source>MMM d HH:mm</source>
        <translation>M月d日 HH:mm</translation>
    </message>
    <message>
        <source>: %1</source>
        <translation>：%1</translation>
    </message>
    <message>
        <source>, points %1 -&gt; %2</source>
        <translation>，积分 %1 → %2</translation>
    </message>
</context>
</TS>
