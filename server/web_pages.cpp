/*
 * Answers requests for two fixed pages and leaves other paths to the caller. servePage matches the
 * path first, then the method, and page wraps the chosen fragment in a shared head, style sheet
 * and closing link. Nothing from the request is copied into the output, so a page has the same
 * bytes on each call.
 */
#include "server/web_pages.h"

#include <string>

namespace xqs {

namespace {

const char* STYLE = R"(<style>
body { margin: 40px 48px; color: #2b2b2b; background: #fbf8f1; }
h1 { color: #7a2e16; text-align: center; }
h2 { color: #7a2e16; }
.date { color: #777777; text-align: center; font-size: 0.8em; }
.close { text-align: center; margin-top: 48px; }
</style>)";

// A body fragment without html or head tags, which page adds. Its link to privacy.html is
// relative, so both pages must stay in the same directory.
const char* AGREEMENT = R"(
<h1>用户协议</h1>
<p class="date">更新日期：2026年12月1日　生效日期：2026年12月1日</p>
<p>欢迎你来下象棋！本协议是你与本游戏运营方之间关于使用本游戏（包括残局闯关、人机对弈、签到、转盘等玩法）的约定。开始游戏前请认真阅读；你点击“同意”或继续使用，即表示你已理解并接受本协议。</p>
<h2>一、账号</h2>
<p>首次打开游戏时，我们会为你的设备自动建立一个游戏账号，并随机分配昵称和头像。账号只用于保存你的棋局进度、金豆和战绩。请不要出售、出借或转让账号。你可以在“设置”里随时注销账号，注销后本机的游戏记录会被清除，且无法恢复。</p>
<h2>二、金豆与道具</h2>
<p>金豆、悔棋、提示等是游戏内的虚拟道具，只能在本游戏中使用，没有现实货币价值，不能兑换现金或实物，也不能在玩家之间转让。通过签到、转盘、观看广告等方式得到的奖励，以服务器记录为准。如果因为网络中断等原因奖励没有到账，请联系我们核实。</p>
<h2>三、公平游戏</h2>
<p>请不要使用外挂、修改器、模拟请求或其他方式篡改对局结果和金豆数量。我们发现此类行为时，可以撤销不正当得到的奖励，情节严重的可以暂停或注销相关账号。</p>
<h2>四、广告</h2>
<p>本游戏免费提供，部分奖励需要观看视频广告才能领取。广告由第三方广告平台提供，其内容由广告主负责；你点击广告后进入的第三方页面或应用，适用其自己的规则。</p>
<h2>五、未成年人</h2>
<p>未满十八周岁的用户应在监护人的陪同和同意下使用本游戏，并合理安排游戏时间。棋虽益智，也请注意休息，保护视力。</p>
<h2>六、服务的变更与中止</h2>
<p>为了改进游戏，我们可能调整玩法、关卡和奖励，也可能因维护而短暂停止服务。重大变更会在游戏内提前告知。</p>
<h2>七、责任限制</h2>
<p>我们会尽力保证游戏稳定运行，但不对因不可抗力、网络故障或你的设备原因造成的进度损失承担责任。</p>
<h2>八、其他</h2>
<p>本协议适用中华人民共和国法律。我们如何处理你的信息，请阅读<a href="privacy.html">《隐私政策》</a>。对本协议有任何疑问，可以通过游戏“设置”中的“意见反馈”联系我们。</p>
)";

// Links back to agreement.html the same way; renaming either path in servePage means changing the
// link in the other text.
const char* PRIVACY = R"(
<h1>隐私政策</h1>
<p class="date">更新日期：2026年12月1日　生效日期：2026年12月1日</p>
<p>我们非常重视你的个人信息。本政策说明这款象棋游戏会收集哪些信息、为什么收集、如何保存和保护，以及你享有的权利。请在使用游戏前仔细阅读。</p>
<h2>一、我们收集的信息</h2>
<ul>
<li><b>游戏账号信息：</b>系统分配的用户编号、昵称和头像编号，用于保存进度和显示排行。</li>
<li><b>游戏数据：</b>残局进度、对局胜负、金豆和道具数量、签到与转盘记录，用于发放奖励和防止作弊。</li>
<li><b>设备信息：</b>设备型号、系统版本、应用版本和渠道，以及经你同意后读取的广告标识符（OAID），用于统计、排查故障和展示广告。</li>
</ul>
<p>我们不会收集你的通讯录、短信、通话记录、精确位置等与游戏无关的信息。</p>
<h2>二、信息的使用</h2>
<p>上述信息只用于：提供和保存游戏服务；发放并核对奖励；统计游戏的使用情况以改进玩法；展示与领取广告奖励。未经你的同意，我们不会把信息用于本政策以外的用途。</p>
<h2>三、第三方服务</h2>
<p>游戏接入了广告平台和统计分析服务，它们可能需要读取设备信息和广告标识符。我们要求合作方按照法律和约定保护你的信息。</p>
<h2>四、保存与安全</h2>
<p>你的游戏数据保存在中华人民共和国境内的服务器上，只在提供服务所需的期限内保存。我们使用访问控制和加密传输等措施保护数据，防止泄露、篡改和丢失。</p>
<h2>五、你的权利</h2>
<p>你可以随时在游戏“设置”中查看自己的游戏信息、关闭声音、撤回同意或注销账号。账号注销后，我们将删除或匿名化处理你的个人信息，法律另有规定的除外。</p>
<h2>六、未成年人保护</h2>
<p>若你是未满十四周岁的儿童，请在监护人阅读并同意本政策后再使用游戏。监护人如发现我们在未获同意的情况下收集了儿童的信息，请联系我们删除。</p>
<h2>七、政策的更新</h2>
<p>本政策更新时，我们会在游戏内提示你；重大变更会再次征得你的同意。游戏规则请阅读<a href="agreement.html">《用户协议》</a>。</p>
<h2>八、联系我们</h2>
<p>如对本政策或你的个人信息有任何疑问、意见或投诉，请通过游戏“设置”中的“意见反馈”联系我们，我们会在十五个工作日内答复。</p>
)";

// title and body go in unescaped, so they must be ready HTML and not null. The leading std::string
// is needed because two bare literals cannot be added with +.
std::string page(const char* title, const char* body) {
    return std::string(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>") +
           title + "</title>" + STYLE + "</head><body>" + body +
           "<p class=\"close\"><a href=\"xiangqi://action?button=close\">我已阅读，返回游戏</a>"
           "</p></body></html>\n";
}

}  // namespace

std::optional<Reply> servePage(const Request& req) {
    const char* title = nullptr;
    const char* body = nullptr;
    if (req.path == "/agreement.html") {
        title = "用户协议";
        body = AGREEMENT;
    } else if (req.path == "/privacy.html") {
        title = "隐私政策";
        body = PRIVACY;
    } else {
        // Returned before the method is looked at, so a POST to an unknown path gives nothing, not
        // 405.
        return std::nullopt;
    }
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    // The match is exact, so HEAD gets 405 too; the HTML type set above is replaced because this
    // body is plain text.
    if (req.method != "GET") {
        reply.status = 405;
        reply.contentType = "text/plain; charset=utf-8";
        reply.body = "method not allowed";
        return reply;
    }
    reply.body = page(title, body);
    return reply;
}

}  // namespace xqs
