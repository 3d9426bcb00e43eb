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
    <message>
        <source>the site refused the password</source>
        <translation>网站拒绝了密码</translation>
    </message>
    <message>
        <source>the site refused the password (%1)</source>
        <translation>网站拒绝了密码（%1）</translation>
    </message>
    <message>
        <source>the site asks for a captcha</source>
        <translation>网站要求输入验证码</translation>
    </message>
    <message>
        <source>no captcha answer was taken</source>
        <translation>验证码答案都没有被接受</translation>
    </message>
    <message>
        <source>a captcha was asked with no terminal to answer it</source>
        <translation>网站要求输入验证码，但没有可以回答的终端</translation>
    </message>
    <message>
        <source>no remembered password</source>
        <translation>没有记住的密码</translation>
    </message>
    <message>
        <source>the remembered password cannot be opened</source>
        <translation>记住的密码无法打开</translation>
    </message>
    <message>
        <source>the login service did not answer</source>
        <translation>登陆服务没有回答</translation>
    </message>
    <message>
        <source>the login was answered from another address</source>
        <translation>登陆由另一个地址回答</translation>
    </message>
    <message>
        <source>no captcha picture came back</source>
        <translation>没有收到验证码图片</translation>
    </message>
    <message>
        <source>the site stopped answering</source>
        <translation>网站不再回答</translation>
    </message>
    <message>
        <source>the site answered as to someone not logged in</source>
        <translation>网站当作未登陆的人回答</translation>
    </message>
    <message>
        <source>the site is busy</source>
        <translation>网站正忙</translation>
    </message>
    <message>
        <source>the site is busy (%1)</source>
        <translation>网站正忙（%1）</translation>
    </message>
    <message>
        <source>the run bound was reached</source>
        <translation>到了运行时限</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>未开始</translation>
    </message>
    <message>
        <source>the history lost a write</source>
        <translation>历史记录丢失了一次写入</translation>
    </message>
    <message>
        <source>no run lock could be made</source>
        <translation>无法加运行锁</translation>
    </message>
    <message>
        <source>another run held the account</source>
        <translation>另一个运行占着该账号</translation>
    </message>
    <message>
        <source>logged out during the run</source>
        <translation>运行中退出了登陆</translation>
    </message>
    <message>
        <source>the window was closed during the run</source>
        <translation>运行中关闭了窗口</translation>
    </message>
    <message>
        <source>stopped by %1</source>
        <translation>被 %1 停止</translation>
    </message>
    <message>
        <source>its process ended before the run did</source>
        <translation>运行还没结束，它的进程就已结束</translation>
    </message>
    <message>
        <source>the run was given up before its end</source>
        <translation>运行在结束前被放弃</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>qinglan-cli</name>
    <message>
        <source>the picture is empty</source>
        <translation>图片是空的</translation>
    </message>
    <message>
        <source>the picture is too large</source>
        <translation>图片太大</translation>
    </message>
    <message>
        <source>it is not a PNG, JPEG, GIF or BMP picture</source>
        <translation>不是 PNG、JPEG、GIF 或 BMP 图片</translation>
    </message>
    <message>
        <source>its header is damaged or claims a picture far larger than a captcha; it was not unpacked</source>
        <translation>图片头已损坏，或声称的尺寸远大于验证码；未解开</translation>
    </message>
    <message>
        <source>its header claims %1 x %2 pixels, far more than a captcha has; it was not unpacked</source>
        <translation>图片头声称有 %1 x %2 像素，远多于验证码；未解开</translation>
    </message>
    <message>
        <source>the picture is damaged</source>
        <translation>图片已损坏</translation>
    </message>
    <message>
        <source>cannot make a temporary folder to read the history in</source>
        <translation>无法建立读取历史记录用的临时文件夹</translation>
    </message>
    <message>
        <source>cannot read the history file %1</source>
        <translation>无法读取历史记录文件 %1</translation>
    </message>
    <message>
        <source>cannot read the history file %1 (written by a newer version, or not readable)</source>
        <translation>无法读取历史记录文件 %1（由较新版本写成，或无法读取）</translation>
    </message>
    <message>
        <source>the history file %1 is damaged and was not read; the next run sets it aside and starts a new one</source>
        <translation>历史记录文件 %1 已损坏，未读取；下次运行会把它另存一边并新建一份</translation>
    </message>
    <message>
        <source>Try --help.</source>
        <translation>请试试 --help。</translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation>多余的参数 %1</translation>
    </message>
    <message>
        <source>qinglan-cli run: logs in every chosen saved account with its remembered password, signs in, claims the task centre&apos;s rewards and logs out, one account after another.</source>
        <translation>qinglan-cli run：用记住的密码依次登陆每个选中的已保存账号，签到，领取任务中心的奖励，然后退出。</translation>
    </message>
    <message>
        <source>Only this saved account (repeatable). Default: every saved account with a remembered password.</source>
        <translation>只运行这个已保存账号（可重复）。默认：每个记住了密码的已保存账号。</translation>
    </message>
    <message>
        <source>default (the boxes ticked at start), all, none, saved (the boxes of the account&apos;s last one-click run in the window, else default), or box names such as a1,b2.</source>
        <translation>default（启动时勾选的任务），all，none，saved（该账号上次在窗口里一键完成时勾选的任务，没有则同 default），或任务框名，如 a1,b2。</translation>
    </message>
    <message>
        <source>Print the plan (accounts, tasks, requests, pauses); send nothing.</source>
        <translation>列出计划（账号、任务、请求、暂停），什么也不发送。</translation>
    </message>
    <message>
        <source>The bound of the whole run (default %1): at the bound the account in progress ends failed and the others are not started.</source>
        <translation>整次运行的时限（默认 %1 分钟）：到时限时，进行中的账号以失败结束，其余账号不再开始。</translation>
    </message>
    <message>
        <source>--max-minutes takes a whole number of minutes from 1 to 1440, not &quot;%1&quot;</source>
        <translation>--max-minutes 需要 1 到 1440 之间的整数分钟，而不是“%1”</translation>
    </message>
    <message>
        <source>name the account</source>
        <translation>请给出账号</translation>
    </message>
    <message>
        <source>an account name holds no control character</source>
        <translation>账号名不能含有控制字符</translation>
    </message>
    <message>
        <source>the account name holds a character code page 936 lacks, which the site&apos;s names never do</source>
        <translation>账号名含有代码页 936 里没有的字符，网站的账号名从不会这样</translation>
    </message>
    <message>
        <source>Read the password from the first line of standard input instead of the terminal.</source>
        <translation>从标准输入的第一行读取密码，而不是从终端读取。</translation>
    </message>
    <message>
        <source>The account.</source>
        <translation>账号。</translation>
    </message>
    <message>
        <source>qinglan-cli accounts remove NAME: removes the saved account and its remembered password from the account file. Its history stays.</source>
        <translation>qinglan-cli accounts remove NAME：从账号文件中删除该已保存账号及其记住的密码。它的历史记录保留。</translation>
    </message>
    <message>
        <source>The saved account.</source>
        <translation>已保存的账号。</translation>
    </message>
    <message>
        <source>removed %1 and its remembered password; its history stays</source>
        <translation>已删除 %1 及其记住的密码；它的历史记录保留</translation>
    </message>
    <message>
        <source>no saved account is named &quot;%1&quot;</source>
        <translation>没有名为“%1”的已保存账号</translation>
    </message>
    <message>
        <source>another copy of Qinglan is writing the account file; nothing was removed, try again</source>
        <translation>另一个青岚助手正在写账号文件；什么也没有删除，请再试一次</translation>
    </message>
    <message>
        <source>the account file %1 is a symbolic link, never written through; nothing was removed</source>
        <translation>账号文件 %1 是符号链接，不会经由它写入；什么也没有删除</translation>
    </message>
    <message>
        <source>the account file %1 could not be read or written; nothing was removed</source>
        <translation>无法读写账号文件 %1；什么也没有删除</translation>
    </message>
    <message>
        <source>qinglan-cli accounts [add NAME | remove NAME]: the saved accounts and whether a password is remembered for each (never the password); add logs in to an account and saves it (as qinglan-cli login), remove takes one out of the account file.</source>
        <translation>qinglan-cli accounts [add NAME | remove NAME]：列出已保存的账号及各自是否记住了密码（从不显示密码）；add 登陆一个账号并保存（同 qinglan-cli login），remove 把一个账号从账号文件中删除。</translation>
    </message>
    <message>
        <source>No saved account; add one with `qinglan-cli login NAME`.</source>
        <translation>没有已保存的账号；用 `qinglan-cli login NAME` 添加一个。</translation>
    </message>
    <message>
        <source>password remembered</source>
        <translation>已记住密码</translation>
    </message>
    <message>
        <source>password cannot be opened</source>
        <translation>记住的密码无法打开</translation>
    </message>
    <message>
        <source>no password remembered</source>
        <translation>未记住密码</translation>
    </message>
    <message>
        <source>qinglan-cli status: today&apos;s state of each saved account (in the account file&apos;s order), then of any other account that ran today, from the history: signed in, tasks claimed, points and today&apos;s gain, and whether it needs you or its latest run failed and why.</source>
        <translation>qinglan-cli status：根据历史记录，列出每个已保存账号（按账号文件中的顺序）以及今天运行过的其他账号今天的状态：是否已签到、领取的任务数、积分和今日增加，以及是否需要你处理、最近一次运行是否失败及原因。</translation>
    </message>
    <message>
        <source>No saved account and no run today: run `qinglan-cli run`, or a one-click run in the window.</source>
        <translation>没有已保存的账号，今天也没有运行：运行 `qinglan-cli run`，或在窗口里一键完成。</translation>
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
        <source>tasks %1</source>
        <translation>任务 %1</translation>
    </message>
    <message>
        <source>points %1</source>
        <translation>积分 %1</translation>
    </message>
    <message>
        <source> (%1%2 today)</source>
        <translation> (今日 %1%2)</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败: %1</translation>
    </message>
    <message>
        <source>the history could not be pruned: %1</source>
        <translation>无法清理历史记录：%1</translation>
    </message>
    <message>
        <source>pruned %1 older than %2; the file is %3 smaller</source>
        <translation>已清理 %2 以前的 %1；文件缩小了 %3</translation>
    </message>
    <message>
        <source>qinglan-cli history: past runs, newest first, with their steps.</source>
        <translation>qinglan-cli history：以往的运行及其步骤，最新的在前。</translation>
    </message>
    <message>
        <source>Only this account.</source>
        <translation>只看这个账号。</translation>
    </message>
    <message>
        <source>The last N days (default 7).</source>
        <translation>最近 N 天（默认 7）。</translation>
    </message>
    <message>
        <source>As JSON (UTF-8): an array of runs, each with its steps.</source>
        <translation>以 JSON（UTF-8）输出：运行的数组，每次运行带有它的步骤。</translation>
    </message>
    <message>
        <source>As CSV (UTF-8, RFC 4180): a header, then a row per step with its run&apos;s columns (a run without steps has one row).</source>
        <translation>以 CSV（UTF-8，RFC 4180）输出：一行表头，然后每个步骤一行，带有所属运行的各列（没有步骤的运行占一行）。</translation>
    </message>
    <message>
        <source>Remove the task steps older than HistoryKeepDays (settings; 400 by default), keeping the runs, and say how many rows and bytes that freed. Runs do it after each run.</source>
        <translation>删除早于 HistoryKeepDays（设置项，默认 400）天的任务步骤，保留运行记录，并说明腾出了多少行和字节。每次运行后也会这样做。</translation>
    </message>
    <message>
        <source>--days takes a whole number of days, 1 or more</source>
        <translation>--days 需要 1 或更大的整数天数</translation>
    </message>
    <message>
        <source>--json or --csv, not both</source>
        <translation>--json 和 --csv 只能选一个</translation>
    </message>
    <message>
        <source>points %1 -&gt; %2</source>
        <translation>积分 %1 → %2</translation>
    </message>
    <message>
        <source>sign-in: %1</source>
        <translation>签到: %1</translation>
    </message>
    <message>
        <source>no runs in the last %1</source>
        <translation>最近 %1内没有运行</translation>
    </message>
    <message>
        <source>the history could not be read: %1</source>
        <translation>无法读取历史记录：%1</translation>
    </message>
    <message>
        <source>the output could not be written</source>
        <translation>无法写出输出</translation>
    </message>
    <message>
        <source>qinglan-cli schedule enable [--at HH:MM] | disable | show: a daily run on a systemd user timer (a crontab line where systemd is absent).</source>
        <translation>qinglan-cli schedule enable [--at HH:MM] | disable | show：用 systemd 用户定时器每天运行（没有 systemd 时给出一行 crontab）。</translation>
    </message>
    <message>
        <source>The time of day (default 08:30).</source>
        <translation>每天的时间（默认 08:30）。</translation>
    </message>
    <message>
        <source>enable, disable or show</source>
        <translation>enable、disable 或 show</translation>
    </message>
    <message>
        <source>name one action: enable, disable or show</source>
        <translation>请给出一个操作：enable、disable 或 show</translation>
    </message>
    <message>
        <source>--at takes HH:MM, 00:00 to 23:59</source>
        <translation>--at 需要 HH:MM，00:00 到 23:59</translation>
    </message>
    <message>
        <source>--at goes with enable</source>
        <translation>--at 只能和 enable 一起用</translation>
    </message>
    <message>
        <source>unknown action %1</source>
        <translation>未知的操作 %1</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>未知的命令 %1</translation>
    </message>
    <message>
        <source>, done</source>
        <translation>，完成</translation>
    </message>
    <message>
        <source>, %1 left</source>
        <translation>，还剩 %1</translation>
    </message>
    <message>
        <source>no reply</source>
        <translation>没有回复</translation>
    </message>
    <message>
        <source>logged in (points %1)</source>
        <translation>登陆成功 (积分 %1)</translation>
    </message>
    <message>
        <source>login refused: %1</source>
        <translation>登陆失败: %1</translation>
    </message>
    <message>
        <source>a captcha was asked</source>
        <translation>出现验证码</translation>
    </message>
    <message>
        <source>answered from another address</source>
        <translation>回复来自别的地址</translation>
    </message>
    <message>
        <source>%1 step</source>
        <translation>%1 步</translation>
    </message>
    <message>
        <source>%1 steps</source>
        <translation>%1 步</translation>
    </message>
    <message>
        <source>%1 account</source>
        <translation>%1 个账号</translation>
    </message>
    <message>
        <source>%1 accounts</source>
        <translation>%1 个账号</translation>
    </message>
    <message>
        <source>%1 minute</source>
        <translation>%1 分钟</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 分钟</translation>
    </message>
    <message>
        <source>%1 day</source>
        <translation>%1 天</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 天</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>log in</source>
        <translation>登陆</translation>
    </message>
    <message>
        <source>sign-in</source>
        <translation>签到</translation>
    </message>
    <message>
        <source>tasks: %1, %2 of pauses</source>
        <translation>一键完成: %1，暂停共 %2</translation>
    </message>
    <message>
        <source>no saved account has a remembered password; save one with `qinglan-cli login NAME`</source>
        <translation>没有记住了密码的已保存账号；用 `qinglan-cli login NAME` 保存一个</translation>
    </message>
    <message>
        <source>(no remembered password: it would need you)</source>
        <translation>（未记住密码：将需要你处理）</translation>
    </message>
    <message>
        <source>(the remembered password cannot be opened: it would need you)</source>
        <translation>（记住的密码无法打开：将需要你处理）</translation>
    </message>
    <message>
        <source>%1 requests, %2 of pauses</source>
        <translation>%1 个请求，暂停共 %2</translation>
    </message>
    <message>
        <source>dry run: %1, %2 requests after the server-info check, %3 of pauses; nothing was sent</source>
        <translation>演练：%1，服务器信息检查之后共 %2 个请求，暂停共 %3；什么也没有发送</translation>
    </message>
    <message>
        <source>the history lost a write: %1</source>
        <translation>历史记录有一次没写进去：%1</translation>
    </message>
    <message>
        <source>the run bound (%1) was reached</source>
        <translation>已到运行时限（%1）</translation>
    </message>
    <message>
        <source>; %1 not started</source>
        <translation>；%1未开始</translation>
    </message>
    <message>
        <source>the keyring (service %1, entry &quot;%2&quot;)</source>
        <translation>密钥环（服务 %1，条目“%2”）</translation>
    </message>
    <message>
        <source>key: two different keys, in %1 and in %2; both are tried</source>
        <translation>密钥：%1 和 %2 中是两把不同的密钥；两把都会尝试</translation>
    </message>
    <message>
        <source>key: in %1, and a copy in %2</source>
        <translation>密钥：在%1中，%2 中有一份副本</translation>
    </message>
    <message>
        <source>key: in %1</source>
        <translation>密钥：在 %1</translation>
    </message>
    <message>
        <source>key: none yet; the first remembered password makes one in %1</source>
        <translation>密钥：还没有；第一次记住密码时会在 %1 中生成</translation>
    </message>
    <message>
        <source>keyring: answers</source>
        <translation>密钥环：可用</translation>
    </message>
    <message>
        <source>keyring: %1</source>
        <translation>密钥环：%1</translation>
    </message>
    <message>
        <source>keyring: %1; a key it may hold is not seen</source>
        <translation>密钥环：%1；其中可能有的密钥看不到</translation>
    </message>
    <message>
        <source>choice: none (a key file moves into the keyring when the keyring answers)</source>
        <translation>选择：无（密钥环可用时，密钥文件会移入密钥环）</translation>
    </message>
    <message>
        <source>choice: keyring (qinglan-cli keys to-keyring)</source>
        <translation>选择：密钥环（qinglan-cli keys to-keyring）</translation>
    </message>
    <message>
        <source>choice: file (qinglan-cli keys to-file); the key is never moved on its own</source>
        <translation>选择：文件（qinglan-cli keys to-file）；密钥不会自行移动</translation>
    </message>
    <message>
        <source>password key: a run inside your session uses the keyring&apos;s; one without a session (lingering) uses the copy in %1</source>
        <translation>密码密钥：在你的会话中运行时用密钥环里的；没有会话（lingering）的运行用 %1 中的副本</translation>
    </message>
    <message>
        <source>password key: in the keyring, which only a run inside your session can reach; a run without a session (lingering) cannot open the passwords and its accounts need you (qinglan-cli keys to-file keeps the key in a file for such runs)</source>
        <translation>密码密钥：在密钥环中，只有在你的会话中运行才能取到；没有会话（lingering）的运行打不开密码，其账号将需要你处理（qinglan-cli keys to-file 可把密钥放进文件，供这样的运行使用）</translation>
    </message>
    <message>
        <source>password key: in %1, for every run, with or without a session</source>
        <translation>密码密钥：在 %1 中，无论有没有会话，每次运行都能用</translation>
    </message>
    <message>
        <source>password key: no key file, and the keyring %1 here: a run like this one cannot open a key kept there</source>
        <translation>密码密钥：没有密钥文件，而密钥环在这里%1：像这样的运行打不开放在那里的密钥</translation>
    </message>
    <message>
        <source>password key: none yet</source>
        <translation>密码密钥：还没有</translation>
    </message>
    <message>
        <source>qinglan-cli keys show | to-keyring | to-file: where the key that seals remembered passwords lives (the desktop&apos;s keyring, else a file), and moving it there on request; a move on request sticks.

Exit codes:
  0  done
  1  the key could not be moved; it stays where it was
  2  a wrong argument</source>
        <translation>qinglan-cli keys show | to-keyring | to-file：加密记住的密码所用的密钥放在哪里（桌面的密钥环，否则是一个文件），以及按要求把它移过去；按要求移动后会保持不变。

退出码：
  0  完成
  1  密钥无法移动，仍留在原处
  2  参数有误</translation>
    </message>
    <message>
        <source>show, to-keyring or to-file</source>
        <translation>show、to-keyring 或 to-file</translation>
    </message>
    <message>
        <source>name one action: show, to-keyring or to-file</source>
        <translation>请给出一个操作：show、to-keyring 或 to-file</translation>
    </message>
    <message>
        <source>the captcha picture cannot be shown: %1</source>
        <translation>无法显示验证码图片：%1</translation>
    </message>
    <message>
        <source>the captcha picture could not be written to %1</source>
        <translation>无法把验证码图片写到 %1</translation>
    </message>
    <message>
        <source>the picture is also in %1</source>
        <translation>图片也保存在 %1</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>%1 的密码：</translation>
    </message>
    <message>
        <source>no terminal to read the password from; give it on standard input with --password-stdin</source>
        <translation>没有可读取密码的终端；请用 --password-stdin 从标准输入给出</translation>
    </message>
    <message>
        <source>no password was given; nothing was sent</source>
        <translation>没有给出密码；什么也没有发送</translation>
    </message>
    <message>
        <source>the password is longer than %1 bytes; nothing was sent</source>
        <translation>密码长于 %1 字节；什么也没有发送</translation>
    </message>
    <message>
        <source>the password could not be read; nothing was sent</source>
        <translation>无法读取密码；什么也没有发送</translation>
    </message>
    <message>
        <source>the password is empty; nothing was sent</source>
        <translation>密码是空的；什么也没有发送</translation>
    </message>
    <message>
        <source>the password holds a character code page 936 lacks, which the site&apos;s form cannot carry; nothing was sent</source>
        <translation>密码含有代码页 936 里没有的字符，网站的表单无法传送；什么也没有发送</translation>
    </message>
    <message>
        <source>logged in as %1 (%2); the password is remembered</source>
        <translation>已以 %1（%2）登陆；密码已记住</translation>
    </message>
    <message>
        <source>logged in, but %1 was not saved: another copy of Qinglan is writing the account file; try again</source>
        <translation>已登陆，但 %1 未保存：另一个青岚助手正在写账号文件；请再试一次</translation>
    </message>
    <message>
        <source>logged in, but %1 was not saved: the account file %2 is a symbolic link</source>
        <translation>已登陆，但 %1 未保存：账号文件 %2 是符号链接</translation>
    </message>
    <message>
        <source>logged in and saved %1, but its password could not be remembered (see `qinglan-cli keys show`)</source>
        <translation>已登陆并保存 %1，但无法记住它的密码（见 `qinglan-cli keys show`）</translation>
    </message>
    <message>
        <source>logged in, but %1 was not saved: the account file %2 could not be written</source>
        <translation>已登陆，但 %1 未保存：无法写入账号文件 %2</translation>
    </message>
    <message>
        <source>%1; try again when it has ended</source>
        <translation>%1；请等它结束后再试</translation>
    </message>
    <message>
        <source>the captcha was not accepted: %1</source>
        <translation>验证码未被接受：%1</translation>
    </message>
    <message>
        <source>the captcha was not accepted</source>
        <translation>验证码未被接受</translation>
    </message>
    <message>
        <source>none of %1 captcha answers was taken; nothing was saved. Run %2 again for new pictures</source>
        <translation>%1 次验证码回答都未被接受；什么也没有保存。再次运行 %2 可获取新图片</translation>
    </message>
    <message>
        <source>the site asks for a captcha, and there is no terminal to answer it on; nothing was saved. Run %1 in a terminal</source>
        <translation>网站要求验证码，但没有可以回答的终端；什么也没有保存。请在终端里运行 %1</translation>
    </message>
    <message>
        <source>the site asks for a captcha (%1 of %2)</source>
        <translation>网站要求验证码（第 %1 张，共 %2 张）</translation>
    </message>
    <message>
        <source>no captcha picture came back; nothing was saved</source>
        <translation>没有取回验证码图片；什么也没有保存</translation>
    </message>
    <message>
        <source>nothing was saved</source>
        <translation>什么也没有保存</translation>
    </message>
    <message>
        <source>Captcha: </source>
        <translation>验证码：</translation>
    </message>
    <message>
        <source>no answer was typed; nothing was saved</source>
        <translation>没有输入答案；什么也没有保存</translation>
    </message>
    <message>
        <source>the answer holds a character the site&apos;s form cannot carry</source>
        <translation>答案含有网站表单无法传送的字符</translation>
    </message>
    <message>
        <source>the site refused the password for %1: %2; nothing was saved</source>
        <translation>网站拒绝了 %1 的密码：%2；什么也没有保存</translation>
    </message>
    <message>
        <source>did not end within %1 s</source>
        <translation>%1 秒内没有结束</translation>
    </message>
    <message>
        <source>exit code %1</source>
        <translation>退出码 %1</translation>
    </message>
    <message>
        <source>crashed</source>
        <translation>崩溃了</translation>
    </message>
    <message>
        <source>systemctl was not found</source>
        <translation>找不到 systemctl</translation>
    </message>
    <message>
        <source>systemctl --user cannot reach a user manager: </source>
        <translation>systemctl --user 连不上用户服务管理器：</translation>
    </message>
    <message>
        <source>the default settings file and folders</source>
        <translation>默认的设置文件和文件夹</translation>
    </message>
    <message>
        <source>the program path is not absolute: </source>
        <translation>程序路径不是绝对路径：</translation>
    </message>
    <message>
        <source>systemd does not start a program whose path holds a quote, a backslash or a control character; move qinglan-cli to a folder without them: </source>
        <translation>systemd 不会启动路径中含有引号、反斜杠或控制字符的程序；请把 qinglan-cli 移到不含这些字符的文件夹：</translation>
    </message>
    <message>
        <source> holds a control character, which a unit cannot carry</source>
        <translation> 含有控制字符，单元文件无法容纳</translation>
    </message>
    <message>
        <source> is under </source>
        <translation> 位于 </translation>
    </message>
    <message>
        <source>, which the scheduled run may not see as this shell does (it is emptied at boot or logout, or private to a session); move it to a lasting folder such as one under your home, or unset it</source>
        <translation> 之下，定时运行看到的可能与这个 shell 不同（它会在开机或注销时清空，或只属于一个会话）；请把它移到长期存在的文件夹，例如主目录下的某处，或取消这个设置</translation>
    </message>
    <message>
        <source>no valid time of day given</source>
        <translation>没有给出有效的时间</translation>
    </message>
    <message>
        <source>no program to schedule at </source>
        <translation>没有可定时运行的程序：</translation>
    </message>
    <message>
        <source>Not scheduled: </source>
        <translation>未设定定时：</translation>
    </message>
    <message>
        <source>and cron cannot run a program whose path holds a control character: </source>
        <translation>而 cron 无法运行路径中含有控制字符的程序：</translation>
    </message>
    <message>
        <source>Nothing was written. To run daily with cron instead, add this line with `crontab -e` (cron runs it only when the computer is on at that minute):</source>
        <translation>什么也没有写入。若要改用 cron 每天运行，请用 `crontab -e` 加入下面这一行（只有那一分钟电脑开着时 cron 才会运行它）：</translation>
    </message>
    <message>
        <source> was not written by qinglan-cli; move it away to schedule the daily run here. Nothing was changed.</source>
        <translation> 不是 qinglan-cli 写的；要在这里设定每日运行，请先把它移走。什么也没有改动。</translation>
    </message>
    <message>
        <source>cannot remove </source>
        <translation>无法删除 </translation>
    </message>
    <message>
        <source>cannot write </source>
        <translation>无法写入 </translation>
    </message>
    <message>
        <source>systemctl --user daemon-reload failed: </source>
        <translation>systemctl --user daemon-reload 失败：</translation>
    </message>
    <message>
        <source>The units were put back as they were.</source>
        <translation>单元文件已恢复原样。</translation>
    </message>
    <message>
        <source>systemctl --user enable --now failed: </source>
        <translation>systemctl --user enable --now 失败：</translation>
    </message>
    <message>
        <source>Daily run enabled at %1, starting up to %2 later at random; a day missed while the computer was off runs at its next start.</source>
        <translation>已启用每日 %1 运行，随机推迟最多 %2 开始；关机错过的那天会在下次开机时补上。</translation>
    </message>
    <message>
        <source>Runs: </source>
        <translation>运行：</translation>
    </message>
    <message>
        <source>Settings: </source>
        <translation>设置：</translation>
    </message>
    <message>
        <source>Drop-ins for the installed units: </source>
        <translation>已安装单元的附加配置：</translation>
    </message>
    <message>
        <source>Units: </source>
        <translation>单元文件：</translation>
    </message>
    <message>
        <source>It runs while you are logged in; `loginctl enable-linger` lets it run when you are not.</source>
        <translation>它在你登录期间运行；`loginctl enable-linger` 可让它在你未登录时也运行。</translation>
    </message>
    <message>
        <source>systemctl --user disable --now failed: </source>
        <translation>systemctl --user disable --now 失败：</translation>
    </message>
    <message>
        <source>If you scheduled the run with cron, remove its line with `crontab -e`.</source>
        <translation>如果你用 cron 设定了运行，请用 `crontab -e` 删除那一行。</translation>
    </message>
    <message>
        <source>No daily run was scheduled.</source>
        <translation>没有设定每日运行。</translation>
    </message>
    <message>
        <source>Daily run disabled; removed </source>
        <translation>已停用每日运行；已删除 </translation>
    </message>
    <message>
        <source>: present</source>
        <translation>：存在</translation>
    </message>
    <message>
        <source>, daily at </source>
        <translation>，每天 </translation>
    </message>
    <message>
        <source>, with no time written by qinglan-cli</source>
        <translation>，没有 qinglan-cli 写入的时间</translation>
    </message>
    <message>
        <source>: absent</source>
        <translation>：不存在</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>无</translation>
    </message>
    <message>
        <source>When: </source>
        <translation>时间：</translation>
    </message>
    <message>
        <source>never</source>
        <translation>从不</translation>
    </message>
    <message>
        <source>, up to </source>
        <translation>，最多推迟 </translation>
    </message>
    <message>
        <source> later at random</source>
        <translation>（随机）</translation>
    </message>
    <message>
        <source>Stopped after: </source>
        <translation>超时停止：</translation>
    </message>
    <message>
        <source>systemctl --user list-timers failed: </source>
        <translation>systemctl --user list-timers 失败：</translation>
    </message>
    <message>
        <source>qinglan-cli notify --test: sends a test notice by every channel the settings set (the desktop&apos;s notification, a web hook, ntfy, %1, PushPlus, WeCom, DingTalk, Telegram, mail) and prints &quot;sent&quot; or &quot;failed: why&quot; for each. Exit code 0 when every one was sent, 1 when one failed, 2 when no channel is set.</source>
        <translation>qinglan-cli notify --test：向设置里的每个通知渠道（桌面通知、Web 钩子、ntfy、%1、PushPlus、企业微信、钉钉、Telegram、邮件）发一条测试通知，并逐个打印“已发送”或“失败：原因”。全部发出时退出码为 0，有一个失败时为 1，没有设置任何渠道时为 2。</translation>
    </message>
    <message>
        <source>Send the test notice.</source>
        <translation>发送测试通知。</translation>
    </message>
    <message>
        <source>qinglan-cli notify: --test is the one thing it does</source>
        <translation>qinglan-cli notify：只能与 --test 一起使用</translation>
    </message>
    <message>
        <source>qinglan-cli: the daily sign-in and task rewards for every saved account, without a window.

Commands (each takes --help):</source>
        <translation>qinglan-cli：不开窗口，为每个已保存账号完成每日签到并领取任务奖励。

命令（每个都可加 --help）：</translation>
    </message>
    <message>
        <source>today unknown: the history was not read</source>
        <translation>今天的状态未知：没有读到历史记录</translation>
    </message>
    <message>
        <source>As JSON: an array of objects with account and password (remembered, none, or unreadable when it cannot be opened).</source>
        <translation>以 JSON 输出：一个对象数组，含 account 和 password（remembered 记住了，none 没有，unreadable 无法打开）。</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 或 %2</translation>
    </message>
    <message>
        <source>%1 holds notice tokens or passwords and other users may read it; make it yours alone: chmod 600 %2</source>
        <translation>%1 里有通知渠道的令牌或密码，而其他用户可以读取它；请让它只归你所有：chmod 600 %2</translation>
    </message>
    <message>
        <source>the notice by %1 failed: %2</source>
        <translation>通过 %1 发送通知失败：%2</translation>
    </message>
    <message>
        <source>the history lost the record of the notice by %1: %2</source>
        <translation>历史记录没能记下通过 %1 发送的通知：%2</translation>
    </message>
    <message>
        <source>no channel is set (the keys Notify... of the settings file; NotifyDesktop=false switches the desktop&apos;s off)</source>
        <translation>没有设置任何通知渠道（设置文件中以 Notify 开头的键；NotifyDesktop=false 关闭桌面通知）</translation>
    </message>
    <message>
        <source>sent</source>
        <translation>已发送</translation>
    </message>
    <message>
        <source>not there (%1)</source>
        <translation>不可用（%1）</translation>
    </message>
    <message>
        <source>no channel is set but the desktop&apos;s, and no desktop answers here</source>
        <translation>除桌面通知外没有设置任何渠道，而这里没有桌面响应</translation>
    </message>
    <message>
        <source>no answer from %1 (refused, timed out, or its certificate not trusted); check %2 and the network</source>
        <translation>%1 没有回答（连接被拒、超时，或其证书不受信任）；请检查 %2 和网络</translation>
    </message>
    <message>
        <source>the answer from %1 was longer than %2 KiB, which no notice service sends; check that %3 names the service</source>
        <translation>%1 的回答超过 %2 KiB，通知服务不会这样回答；请检查 %3 是否指向该服务</translation>
    </message>
    <message>
        <source>HTTP %1 from %2, a redirect: a notice follows no redirect, so nothing was delivered; check %3</source>
        <translation>%2 回答 HTTP %1，是一个转向：通知不跟随转向，所以没有送达；请检查 %3</translation>
    </message>
    <message>
        <source>HTTP %1 from %2, a redirect to %3: a notice follows no redirect, so nothing was delivered; if %3 is the service, write its address in %4</source>
        <translation>%2 回答 HTTP %1，转向 %3：通知不跟随转向，所以没有送达；如果 %3 就是该服务，请把它的地址写进 %4</translation>
    </message>
    <message>
        <source>HTTP %1 from %2%3; the service is failing: try again later</source>
        <translation>%2 回答 HTTP %1%3；该服务出了故障，请稍后再试</translation>
    </message>
    <message>
        <source>HTTP %1 from %2%3; check %4</source>
        <translation>%2 回答 HTTP %1%3；请检查 %4</translation>
    </message>
    <message>
        <source>%1 answered with something other than the service&apos;s answer; check that %2 names the service</source>
        <translation>%1 的回答不是该服务的回答；请检查 %2 是否指向该服务</translation>
    </message>
    <message>
        <source>%1 answered without &quot;%2&quot;, so the answer is not the service&apos;s; check that %3 names the service</source>
        <translation>%1 的回答里没有 &quot;%2&quot;，不是该服务的回答；请检查 %3 是否指向该服务</translation>
    </message>
    <message>
        <source>%1 answered %2 %3%4; check %5</source>
        <translation>%1 回答 %2 %3%4；请检查 %5</translation>
    </message>
    <message>
        <source>the mail server&apos;s host was not found; check NotifySmtp</source>
        <translation>找不到邮件服务器的主机；请检查 NotifySmtp</translation>
    </message>
    <message>
        <source>the mail server refused the connection; check the host and port of NotifySmtp</source>
        <translation>邮件服务器拒绝了连接；请检查 NotifySmtp 的主机和端口</translation>
    </message>
    <message>
        <source>the mail server did not answer in time; check NotifySmtp and the network</source>
        <translation>邮件服务器没有及时回答；请检查 NotifySmtp 和网络</translation>
    </message>
    <message>
        <source>the mail server offers no STARTTLS, so nothing was sent; write its smtps:// address in NotifySmtp</source>
        <translation>邮件服务器不提供 STARTTLS，所以什么也没有发送；请在 NotifySmtp 写它的 smtps:// 地址</translation>
    </message>
    <message>
        <source>the TLS handshake with the mail server failed; check smtps:// (port 465) or smtp:// (port 587) in NotifySmtp</source>
        <translation>与邮件服务器的 TLS 握手失败；请检查 NotifySmtp 里的 smtps://（端口 465）或 smtp://（端口 587）</translation>
    </message>
    <message>
        <source>the mail server&apos;s certificate is not trusted; for a server of your own, name its CA certificate in NotifySmtpCaFile</source>
        <translation>邮件服务器的证书不受信任；如果是你自己的服务器，请在 NotifySmtpCaFile 指明它的 CA 证书</translation>
    </message>
    <message>
        <source>the certificate file of NotifySmtpCaFile cannot be read; check its path</source>
        <translation>无法读取 NotifySmtpCaFile 的证书文件；请检查它的路径</translation>
    </message>
    <message>
        <source>the mail server refused the user and password; check NotifySmtpUser and NotifySmtpPassword</source>
        <translation>邮件服务器拒绝了用户名和密码；请检查 NotifySmtpUser 和 NotifySmtpPassword</translation>
    </message>
    <message>
        <source>the mail server&apos;s answer is not SMTP; check the port of NotifySmtp</source>
        <translation>邮件服务器的回答不是 SMTP；请检查 NotifySmtp 的端口</translation>
    </message>
    <message>
        <source>the mail server refused the mail or the connection broke; check NotifyMailFrom and NotifyMailTo</source>
        <translation>邮件服务器拒收了邮件，或连接中断；请检查 NotifyMailFrom 和 NotifyMailTo</translation>
    </message>
    <message>
        <source>libcurl error %1</source>
        <translation>libcurl 错误 %1</translation>
    </message>
    <message>
        <source> (it answered %1)</source>
        <translation>（它回答 %1）</translation>
    </message>
    <message>
        <source>libcurl cannot be loaded; install libcurl (libcurl4)</source>
        <translation>无法载入 libcurl；请安装 libcurl（libcurl4）</translation>
    </message>
    <message>
        <source>libcurl cannot start a transfer (out of memory?); try again</source>
        <translation>libcurl 无法开始传输（内存不足？）；请再试一次</translation>
    </message>
    <message>
        <source>libcurl refuses an option the mail needs; a newer libcurl may have it</source>
        <translation>libcurl 拒绝了发送邮件所需的选项；较新的 libcurl 可能支持</translation>
    </message>
    <message>
        <source>no session bus</source>
        <translation>没有会话总线</translation>
    </message>
    <message>
        <source>no notification service on the session bus</source>
        <translation>会话总线上没有通知服务</translation>
    </message>
    <message>
        <source>the notification service did not answer (%1)</source>
        <translation>通知服务没有回答（%1）</translation>
    </message>
    <message>
        <source>the notification service refused the notice (%1)</source>
        <translation>通知服务拒绝了通知（%1）</translation>
    </message>
    <message>
        <source>qinglan-cli logout NAME: forgets the account&apos;s kept session, so that its next run logs in with the password again. The account and its password stay.</source>
        <translation>qinglan-cli logout 账号：忘记这个账号保存的会话，它的下一次运行重新用密码登陆。账号和密码保留。</translation>
    </message>
    <message>
        <source>forgot the kept session of %1</source>
        <translation>已忘记 %1 保存的会话</translation>
    </message>
    <message>
        <source>no session of %1 was kept</source>
        <translation>没有保存 %1 的会话</translation>
    </message>
    <message>
        <source>%1 could not be written; the session may still be kept</source>
        <translation>%1 无法写入；会话可能仍被保存</translation>
    </message>
    <message>
        <source>not set</source>
        <translation>未设置</translation>
    </message>
    <message>
        <source>a text without %1</source>
        <translation>没有 %1 的文本</translation>
    </message>
    <message>
        <source>a page without the block from %1 to a row of 25 hyphens</source>
        <translation>没有从 %1 到一行 25 个连字符那一段的网页</translation>
    </message>
    <message>
        <source>no server-info text from %1</source>
        <translation>没有取得服务器信息文本：%1</translation>
    </message>
    <message>
        <source>no server-info source gave a usable text, so no account was run; check the network and the settings ServerInfoSource1 to 3, then run again</source>
        <translation>没有一个服务器信息来源给出可用的文本，所以没有运行任何账号；请检查网络和设置 ServerInfoSource1 到 3，然后再运行</translation>
    </message>
    <message>
        <source>the server information names another version of Qinglan, so no account was run; update Qinglan, then run again</source>
        <translation>服务器信息指明的是另一个版本的青岚助手，所以没有运行任何账号；请更新青岚助手，然后再运行</translation>
    </message>
    <message>
        <source>the key is in the keyring</source>
        <translation>密钥在密钥环里</translation>
    </message>
    <message>
        <source>the key is in %1</source>
        <translation>密钥在 %1 里</translation>
    </message>
    <message>
        <source>no key yet: the first remembered password makes one in the keyring</source>
        <translation>还没有密钥：第一个记住的密码会在密钥环里生成一个</translation>
    </message>
    <message>
        <source>no key yet: the first remembered password makes one in %1</source>
        <translation>还没有密钥：第一个记住的密码会在 %1 里生成一个</translation>
    </message>
    <message>
        <source>the keyring %1; the key stays where it is</source>
        <translation>密钥环%1；密钥留在原处</translation>
    </message>
    <message>
        <source>%1 is not a plain file that only you may write; nothing moved</source>
        <translation>%1 不是只有你可以写的普通文件；什么也没有移动</translation>
    </message>
    <message>
        <source>the key could not be put into the keyring and read back; it stays in %1</source>
        <translation>无法把密钥放入密钥环并读回；它留在 %1 里</translation>
    </message>
    <message>
        <source>the key could not be written to %1 and read back; it stays in the keyring</source>
        <translation>无法把密钥写入 %1 并读回；它留在密钥环里</translation>
    </message>
    <message>
        <source>the passwords of %1 could not all be sealed again under the keyring&apos;s key and checked; both keys are kept and both tried</source>
        <translation>%1 的密码未能全部用密钥环的密钥重新加密并核对；两个密钥都保留，都会尝试</translation>
    </message>
    <message>
        <source>the keyring&apos;s passwords could not all be sealed again under the key of %1 and checked; both keys are kept and both tried</source>
        <translation>密钥环的密码未能全部用 %1 的密钥重新加密并核对；两个密钥都保留，都会尝试</translation>
    </message>
    <message>
        <source>the choice could not be written to %1</source>
        <translation>无法把选择写入 %1</translation>
    </message>
    <message>
        <source>the key is in the keyring, but %1 could not be removed</source>
        <translation>密钥已在密钥环里，但无法删除 %1</translation>
    </message>
    <message>
        <source>the key is in %1, but the keyring&apos;s copy could not be removed: the keyring %2</source>
        <translation>密钥已在 %1 里，但无法删除密钥环里的副本：密钥环%2</translation>
    </message>
    <message>
        <source>; %1 password(s) the other key sealed were sealed again under it and the other key removed</source>
        <translation>；另一个密钥加密的 %1 个密码已用它重新加密，另一个密钥已删除</translation>
    </message>
    <message>
        <source>; %1 saved password(s) neither key opens stay as they are (log in to save them again)</source>
        <translation>；两个密钥都打不开的 %1 个已保存密码保持原样（重新登陆即可再次保存）</translation>
    </message>
    <message>
        <source>answers</source>
        <translation>有应答</translation>
    </message>
    <message>
        <source>was not asked</source>
        <translation>未被询问</translation>
    </message>
    <message>
        <source>cannot be reached (no session bus)</source>
        <translation>无法连接（没有会话总线）</translation>
    </message>
    <message>
        <source>is not there (no Secret Service or KWallet on the session bus)</source>
        <translation>不存在（会话总线上没有 Secret Service 或 KWallet）</translation>
    </message>
    <message>
        <source>has no default collection to keep the key in</source>
        <translation>没有可以保存密钥的默认集合</translation>
    </message>
    <message>
        <source>is locked</source>
        <translation>已锁定</translation>
    </message>
    <message>
        <source>keeps what it is given only until the session ends (its default collection is the session one)</source>
        <translation>只把交给它的内容保存到会话结束（它的默认集合是会话集合）</translation>
    </message>
    <message>
        <source>did not answer within 10 s</source>
        <translation>10 秒内没有应答</translation>
    </message>
    <message>
        <source>refused access</source>
        <translation>拒绝了访问</translation>
    </message>
    <message>
        <source>did not answer</source>
        <translation>没有应答</translation>
    </message>
    <message>
        <source>the key of remembered passwords is kept in %1: the keyring %2</source>
        <translation>记住的密码的密钥保存在 %1 里：密钥环%2</translation>
    </message>
    <message>
        <source>the keyring %1, and there is no key file (%2): passwords sealed with the keyring&apos;s key cannot be opened in this run</source>
        <translation>密钥环%1，也没有密钥文件（%2）：用密钥环的密钥加密的密码本次无法打开</translation>
    </message>
    <message>
        <source>the key of remembered passwords moved from %1 into the keyring</source>
        <translation>记住的密码的密钥已从 %1 移入密钥环</translation>
    </message>
    <message>
        <source>the key of remembered passwords stays in %1: the keyring did not give the same key back</source>
        <translation>记住的密码的密钥留在 %1 里：密钥环没有交回同一个密钥</translation>
    </message>
    <message>
        <source>the key of remembered passwords stays in %1: the keyring %2</source>
        <translation>记住的密码的密钥留在 %1 里：密钥环%2</translation>
    </message>
    <message>
        <source>the keyring kept the key of remembered passwords only for this session; it is copied into %1</source>
        <translation>密钥环只把记住的密码的密钥保存到本次会话结束；已把它复制到 %1</translation>
    </message>
    <message>
        <source>made owner-only, since others could read them: %1</source>
        <translation>其他用户可以读取，已改为只有自己可以读写：%1</translation>
    </message>
    <message>
        <source>%1 is no option of this command; its options are listed by --help (a long one starts with --)</source>
        <translation>%1 不是这个命令的选项；它的选项见 --help（长选项以 -- 开头）</translation>
    </message>
    <message>
        <source>As JSON: an array of objects with account, signed_in, tasks_claimed, points and gain (null when unknown), last_outcome (null when it never ran), reason and detail.</source>
        <translation>以 JSON 输出：对象的数组，含 account、signed_in、tasks_claimed、points 和 gain（未知时为 null）、last_outcome（从未运行时为 null）、reason 和 detail。</translation>
    </message>
    <message>
        <source>%1; run `%2`</source>
        <translation>%1；请运行 `%2`</translation>
    </message>
    <message>
        <source>%1; nothing was saved</source>
        <translation>%1；什么也没有保存</translation>
    </message>
    <message>
        <source>running</source>
        <translation>进行中</translation>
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
        <source>the site refused the password</source>
        <translation>网站拒绝了密码</translation>
    </message>
    <message>
        <source>the site refused the password (%1)</source>
        <translation>网站拒绝了密码（%1）</translation>
    </message>
    <message>
        <source>the site asks for a captcha</source>
        <translation>网站要求输入验证码</translation>
    </message>
    <message>
        <source>no captcha answer was taken</source>
        <translation>验证码答案都没有被接受</translation>
    </message>
    <message>
        <source>the site asks for a captcha, and there was no terminal to answer it on</source>
        <translation>网站要求输入验证码，但没有可以回答的终端</translation>
    </message>
    <message>
        <source>no remembered password</source>
        <translation>没有记住的密码</translation>
    </message>
    <message>
        <source>the remembered password cannot be opened</source>
        <translation>记住的密码无法打开</translation>
    </message>
    <message>
        <source>the login service did not answer</source>
        <translation>登陆服务没有回答</translation>
    </message>
    <message>
        <source>the login was answered from another address</source>
        <translation>登陆由另一个地址回答</translation>
    </message>
    <message>
        <source>no captcha picture came back that could be shown</source>
        <translation>没有收到可以显示的验证码图片</translation>
    </message>
    <message>
        <source>the site stopped answering</source>
        <translation>网站不再回答</translation>
    </message>
    <message>
        <source>the site answered as to someone not logged in</source>
        <translation>网站当作未登陆的人回答</translation>
    </message>
    <message>
        <source>the site is busy; try again later</source>
        <translation>网站正忙；请稍后再试</translation>
    </message>
    <message>
        <source>the site is busy (%1); try again later</source>
        <translation>网站正忙（%1）；请稍后再试</translation>
    </message>
    <message>
        <source>the run bound was reached</source>
        <translation>到了运行时限</translation>
    </message>
    <message>
        <source>the history lost a write</source>
        <translation>历史记录丢失了一次写入</translation>
    </message>
    <message>
        <source>no run lock could be made</source>
        <translation>无法加运行锁</translation>
    </message>
    <message>
        <source>no run lock could be made: %1</source>
        <translation>无法加运行锁：%1</translation>
    </message>
    <message>
        <source>another run holds the account</source>
        <translation>另一个运行占着该账号</translation>
    </message>
    <message>
        <source>logged out during the run</source>
        <translation>运行中退出了登陆</translation>
    </message>
    <message>
        <source>the window was closed during the run</source>
        <translation>运行中关闭了窗口</translation>
    </message>
    <message>
        <source>stopped by a signal</source>
        <translation>被信号停止</translation>
    </message>
    <message>
        <source>stopped by %1</source>
        <translation>被 %1 停止</translation>
    </message>
    <message>
        <source>its process ended before the run did</source>
        <translation>运行还没结束，它的进程就已结束</translation>
    </message>
    <message>
        <source>the run was given up before its end</source>
        <translation>运行在结束前被放弃</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>Exit codes: one table for run and login, a run&apos;s the worst of its accounts&apos;:
  0  every account asked for done
  1  some account failed or was interrupted (no network, the site did not answer or was busy,
     the run bound, the history lost a write)
  2  a wrong argument or setting
  3  some account needs you (a captcha, a refused password, no usable remembered password)
  4  some account was skipped: another run holds it
  128+N  stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP); the account in progress is
     recorded interrupted
The other accounts always run.</source>
        <translation>退出码：run 和 login 共用一张表，一次运行取其中最坏的账号：
  0  要求的每个账号都已完成
  1  有账号失败或被中断（没有网络，网站没有回答或正忙，
     到了运行时限，历史记录丢失了一次写入）
  2  参数或设置有误
  3  有账号需要你处理（验证码、密码被拒、没有可用的记住的密码）
  4  有账号被跳过：另一个运行占着它
  128+N  被信号 N 停止（130 Ctrl-C，143 SIGTERM，129 SIGHUP）；进行中的账号
     记为中断
其余账号总会运行。</translation>
    </message>
    <message>
        <source>qinglan-cli login NAME (also qinglan-cli accounts add NAME): logs in to the account as the window does, reading the password on the terminal without echo; when the site asks for a captcha, shows its picture in the terminal (and in a file) and reads the answer, up to three pictures. Then saves the account with its password remembered, as the window&apos;s &quot;remember password&quot; does, for the daily run, and logs out. For login: 0 saved, 1 no reply or not saved, 3 the password refused or the captcha not answered, 4 another run holds the account.</source>
        <translation>qinglan-cli login NAME（也可写 qinglan-cli accounts add NAME）：像窗口那样登陆该账号，在终端读取密码且不回显；网站要验证码时，在终端（以及一个文件里）显示图片并读取答案，最多三张图片。然后像窗口的“记住密码”那样保存账号并记住密码，供每日运行使用，再退出。login 的退出码：0 已保存，1 没有回应或未保存，3 密码被拒或验证码未答对，4 另一个运行占着该账号。</translation>
    </message>
    <message>
        <source>cut short: the run bound was reached</source>
        <translation>被打断：到了运行时限</translation>
    </message>
    <message>
        <source>stopped by %1; nothing was saved</source>
        <translation>被 %1 停止；什么也没有保存</translation>
    </message>
    <message>
        <source>not started: the run ended before its turn (its bound, or a signal)</source>
        <translation>未开始：还没轮到它运行就结束了（运行时限或信号）</translation>
    </message>
    <message>
        <source>Daily run: on, by the systemd user timer %1; next run: %2</source>
        <translation>每日运行：已开启，由 systemd 用户定时器 %1 启动；下次运行：%2</translation>
    </message>
    <message>
        <source>not known yet</source>
        <translation>尚不知道</translation>
    </message>
    <message>
        <source>Daily run: off (the timer %1 is %2); `qinglan-cli schedule enable` switches it on</source>
        <translation>每日运行：未开启（定时器 %1 的状态是 %2）；`qinglan-cli schedule enable` 可以开启它</translation>
    </message>
    <message>
        <source>not known to the user manager</source>
        <translation>用户管理器不认识它</translation>
    </message>
    <message>
        <source>Daily run: off: no systemd user manager, and cron is not installed</source>
        <translation>每日运行：未开启：没有 systemd 用户管理器，也没有安装 cron</translation>
    </message>
    <message>
        <source>Daily run: on, by cron: </source>
        <translation>每日运行：已开启，由 cron 启动：</translation>
    </message>
    <message>
        <source>Daily run: off: no systemd user manager, and no line of `crontab -l` runs qinglan-cli</source>
        <translation>每日运行：未开启：没有 systemd 用户管理器，`crontab -l` 里也没有运行 qinglan-cli 的行</translation>
    </message>
    <message>
        <source>Nothing was written. To run daily with cron instead, install cron (`sudo apt-get install cron`, which is not installed here), then add this line with `crontab -e` (cron runs it only when the computer is on at that minute):</source>
        <translation>什么也没有写入。若要改用 cron 每天运行，请先安装 cron（`sudo apt-get install cron`，这里还没有安装），再用 `crontab -e` 加入下面这一行（只有那一分钟电脑开着时 cron 才会运行它）：</translation>
    </message>
    <message>
        <source>the key is already in %1; the keyring %2, so it was not asked</source>
        <translation>密钥已经在 %1 里；密钥环%2，所以没有询问它</translation>
    </message>
    <message>
        <source>the kept session holds (points %1)</source>
        <translation>保存的会话仍有效 (积分 %1)</translation>
    </message>
    <message>
        <source>the site asks for a captcha for %1 (%2 of %3)</source>
        <translation>网站要求 %1 输入验证码（第 %2 张，共 %3 张）</translation>
    </message>
    <message>
        <source>no answer was typed</source>
        <translation>没有输入答案</translation>
    </message>
    <message>
        <source>another run holds the account (%1)</source>
        <translation>另一个运行占着该账号（%1）</translation>
    </message>
</context>
</TS>
