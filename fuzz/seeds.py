#!/usr/bin/env python3
"""Writes the seed corpus, fuzz/corpus/<target>/seed-NN, from the cases below.

Each seed is laid out the way its target reads an input (fuzz_input.h): parameter bytes first,
then texts separated by zero bytes; counted bodies carry two length bytes. Chinese texts are
written in code page 936, as the program holds them. Run it again after changing a case; the
fuzzers' own finds live beside the seeds under other names.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def gb(s):
    return s.encode("gb18030") if isinstance(s, str) else s


def texts(*parts):
    return b"\0".join(gb(p) for p in parts)


def body(b):
    b = gb(b)
    return struct.pack(">H", len(b)) + b


def pos(n):
    return struct.pack("b", n)


COMMENT_INPUT = 'input type="text" maxlength="300" placeholder="" class="emoji_input_cmt">'

SEEDS = {
    # start, limit (a flag byte, odd for none, else the value byte follows), ignore case, case-sensitive count; text, sought, after
    "text_search": [
        pos(1) + b"\1" + b"\0\0" + texts("abcabc", "c", "a"),
        pos(4) + b"\0" + pos(4) + b"\0\0" + texts("a.b.c", ".", "c"),
        pos(0) + b"\0" + pos(3) + b"\1\0" + texts("abc", "B", "c"),
        pos(1) + b"\1" + b"\0\1" + texts(b"\xd6\xd0\x41", b"\xd0\x41", ""),
        pos(1) + b"\1" + b"\0\0" + texts("k=1;x=2", "k=", ";"),
        pos(1) + b"\1" + b"\0\0" + texts('a"b"c', "#引号", "#引号"),
        pos(2) + b"\1" + b"\1\0" + texts("版本【0.3】公告【今日维护】", "公告【", "】"),
        pos(-128) + b"\0" + pos(127) + b"\0\0" + texts("aaaa", "aa", ""),
    ],
    # start, n, count (a flag byte, odd for none, else the value byte follows), ignore case; text, sought, replacement
    "text_edit": [
        pos(1) + pos(2) + b"\1" + b"\0" + texts("a;;b;", ";", "-"),
        pos(1) + pos(1) + b"\0" + pos(1) + b"\0" + texts(";a", ";", ""),
        pos(0) + pos(5) + b"\1" + b"\1" + texts(b"\xa1\xa1 word \xa1\xa1", "WORD", "x"),
        pos(1) + pos(3) + b"\1" + b"\0" + texts(b"\xa3\xb8\xa3\xb0", b"\xa3", "b"),
        pos(2) + pos(5) + b"\0" + pos(-1) + b"\0" + texts("\t -12ab", " ", "_"),
        pos(1) + pos(1) + b"\1" + b"\0" + texts(b"\xb0\x41Set-Cookie", "set-cookie", "Set-Cookie"),
    ],
    # UTF-8 flag; text
    "text_encoding": [
        b"\1" + texts("%E4%BD%A0"),
        b"\0" + texts("%41%"),
        b"\0" + texts("%00x"),
        b"\0" + texts("a+b%2f%zz"),
        b"\1" + texts("你好 €".encode("utf-8")),
        b"\0" + texts("青岚助手"),
    ],
    "url": [
        texts("hostname/plugins/x?y=1"),
        texts("https://HostName/Path"),
        texts("HTTP://hostname:8080/x"),
        texts("hostname"),
        texts("hostname:/x"),
        texts(" hostname/x "),
        texts("http://a:1:2/b?c=http://d/"),
    ],
    # cookies, returned, raw reply headers
    "cookies": [
        texts("a=1; b=2", "b=3", "HTTP/1.1 200 OK\r\nSet-Cookie: A=1; path=/\r\nset-cookie: B=2\r\n\r\n"),
        texts("a=1; b=2", "a=deleted", "HTTP/1.1 302 Found\r\nSET-COOKIE:x=y\r\n"),
        texts(";a=1", "c=3; d=4", ""),
        texts("A=1; flag", "a=2; a=2; a=", "Set-Cookie:  q = 1 ; HttpOnly\r\n"),
        texts(b"a=x y\xa1\xa1z", b"b=\xb0\x3b; c", "Set-Cookie: uid=7\r\nSet-Cookie: sid=deleted; expires=0\r\n"),
    ],
    "reply": [
        texts(r'{"msg":"\u7b7e\u5230\u6210\u529f","result":""}'),
        texts(r'{"msg":"","result":"ok","template":"t"}'),
        texts(r'{"msg":"a\/b","template":"\u5df2\u9886\u53d6"}'),
        texts('{"msg":"x"}\r\n{"result":"it\'s {$} %20 %E4%B8%AD"}'),
        texts(r'\x41\101\0\n\u0000tail'),
        texts("a\nb"),
        texts("trailing\\"),
        texts("中文’引号"),
    ],
    "pages": [
        texts(' <tr class="odd"> ' + "x" * 44 + " <td>skip</td> <td>1234</td>"),
        texts(" " * 60 + " <td> 80 </td>"),
        texts("<div>" + COMMENT_INPUT + ' data-pid="111" ' + COMMENT_INPUT + ' data-pid="222" ' + COMMENT_INPUT),
        texts(COMMENT_INPUT + COMMENT_INPUT + ' data-pid="3"'),
    ],
    # three reply bodies: two counted, the last one the rest of the input
    "server_info": [
        body("版本【0.3】公告【欢迎使用】") + body("") + gb(""),
        body("<html>error</html>") + body("版本【0.3】") + gb(""),
        body("版本【】") + body("") + gb("前言\r\n青岚游戏助手\r\n版本【0.3】\r\n公告【x】\r\n-------------------------\r\n"),
        body("版本【0.4】") + body("版本【0.3】") + gb(""),
        body(b"\x00\x00") + body(b"\xa1\xbe") + gb("青岚游戏助手 公告【a】 ----"),
    ],
    # section, key, value, another section, another key; the file
    "profile_file": [
        texts("alice", "密码", "QLPW1:abc", "bob", "x", "[alice]\r\n密码=\r\n[bob]\r\n密码=secret\r\n"),
        texts(" Bob ", "密码", " 'quoted' ", "alice", "密码", "[alice]\r\n密码=1\r\n\r\n[BOB]\r\nother=2\r\n"),
        texts("new", "k", "v", "old", "k", "[old]\nk=1\n[old]\nk=2"),
        texts("s", "key", "", "", "", b"\xef\xbb\xbfpreamble=1\r\n[s\r\n key = \"x\" \r\n"),
        texts(b"\xb0\x5d", "k", "v", "a]b", "k", b"[\xb0\x5d]\r\nk=0\r\n[a]b]\r\nk=1\r\n"),
    ],
    # the whole settings file, UTF-8
    "settings": [
        "\ufeff; the practice site\r\nCommunityHost = 127.0.0.1:8080\r\nLoginHost=127.0.0.1:8081\r\n".encode("utf-8"),
        "MallHost=mall.local\nPortalHost=\t portal.local \n# c\nMakerSite=青岚.example/主页\n".encode("utf-8"),
        b"ServerInfoSource1=http://a/1\nServerInfoSource2=http://a/2\nServerInfoSource3=http://a/3?x=1&y=2\n"
        b"UpdateDiskLink1=http://d/1\nUpdateDiskLink2=http://d/2\n",
        b"VisitedMemberIds= 123 , 456 \nVisitedMemberIds=1,2,3\nVisitedMemberIds=,4\n",
        b"MallHost=a\n[x]\nMallHost=b\n",
        b"communityhost=x\nCommunityHost\nCommunityHost=\n=v\n  [late\nLoginHost=y\n",
        b"MallHost=\xff\xfe\nPortalHost=\xe4\r\nCommunityHost=a\rb\n",
    ],
    # the whole reply body, zero bytes included
    "login_reply": [
        b"",
        b"\0window.parent.unionLoginProps.__errorCallback('x')",
        gb("<script>window.parent.unionLoginProps.__errorCallback('密码错误')</script>"),
        b"<script>window.parent.unionLoginProps.__errorCallback('a\0b')</script>",
        b"<input name=\"sessionId\" value=\"captchaReq123\"><input onfocus=\"if(this.value=='"
        + "点图片换一张".encode("utf-8") + b"')\">",
        b"<html>ok</html>\0window.parent.unionLoginProps.__errorCallback('hidden')",
        b"\xb0window.parent.unionLoginProps.__errorCallback('split')",
        b"<script>parent.location.reload()</script>",
    ],
    # status index, flags (1 body, 2 POST, 4 cookie line, 8 first origin as written); hop address,
    # location, first address; then the header lines of one transfer
    "headers": [
        b"\1\7" + texts("https://a.example/x", "https://b.example/y", "https://a.example/",
                          "HTTP/1.1 200 OK\r\nSet-Cookie: A=1; path=/\r\nset-cookie: B=2\r\n\r\n"),
        b"\3\3" + texts("https://a.example/x", "https://A.EXAMPLE:443/y", "https://a.example",
                          "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\n\r\n"),
        b"\0\4" + texts("https://a.example/x", "http://a.example/x", "a.example",
                          "HTTP/1.1 200 Connection established\r\nSet-Cookie: proxy=1\r\n\r\n"
                          "HTTP/1.1 302 Found\r\nLocation: /z\r\nSET-COOKIE:x=y\r\n\r\n"),
        b"\4\1" + texts("http://a.example/x", "http://a.example:8080/y", "http://a.example:80",
                          "HTTP/1.1 200 OK\nSet-Cookie: a=1\n\nTrailer: 1\nSet-Cookie: late=1\n"),
        b"\2\0" + texts("HTTPS://[::1]:8443/", "//x", "user:pw@a.example?q", "Set-Cookie: a=1\r\n"),
        b"\1\0" + texts("https://", "ftp://a.example/", "http://a b/", ""),
        b"\3\1" + texts("http://xn--fsq.example/", "http://\xe4\xb8\xad.example:0/", "http://a:065535/",
                          "HTTP/2 200\r\nset-cookie: q=\xb0\x3b; x\r\n\r\n"),
    ],
    # the whole account file
    "accounts": [
        gb("[alice]\r\n密码=\r\n[bob]\r\n密码=pw\r\n"),
        gb("[a]\r\n密码=x]y\r\n[b]\r\n"),
        gb("]]]][[[["),
        gb("[张三]\r\n密码=QLPW1:AAAA\r\n") + b"\0[hidden]\r\n",
        b"",
    ],
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for i, seed in enumerate(seeds):
            with open(os.path.join(folder, "seed-%02d" % i), "wb") as f:
                f.write(seed)


if __name__ == "__main__":
    main()
