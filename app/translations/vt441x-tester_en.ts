<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>views::RegisterTable</name>
    <message>
        <source>按键字=%1</source>
        <translation>Key word=%1</translation>
    </message>
    <message>
        <source>寄存器</source>
        <translation>Registers</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>views::SpiLogView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>virtualboard::PortPanel</name>
    <message>
        <source>接口1</source>
        <translation>Port 1</translation>
    </message>
    <message>
        <source>接口2</source>
        <translation>Port 2</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>按键线：高</source>
        <translation>Key line: high</translation>
    </message>
    <message>
        <source>按键线：低</source>
        <translation>Key line: low</translation>
    </message>
</context>
<context>
    <name>virtualboard::VirtualBoardWindow</name>
    <message>
        <source>虚拟板</source>
        <translation>Virtual board</translation>
    </message>
    <message>
        <source>插入</source>
        <translation>Plug in</translation>
    </message>
    <message>
        <source>拔出</source>
        <translation>Unplug</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>下一个请求丢失，不作应答</source>
        <translation>The next request is lost and gets no answer</translation>
    </message>
    <message>
        <source>状态查询失败</source>
        <translation>Fail status poll</translation>
    </message>
    <message>
        <source>传输失败</source>
        <translation>Fail transfer</translation>
    </message>
    <message>
        <source>读引脚失败</source>
        <translation>Fail pin read</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>Refuse to open</translation>
    </message>
    <message>
        <source>SPI记录</source>
        <translation>SPI log</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>已插入</source>
        <translation>Plugged in</translation>
    </message>
    <message>
        <source>已拔出</source>
        <translation>Unplugged</translation>
    </message>
    <message>
        <source>已丢失：状态查询 %1，传输 %2，读引脚 %3</source>
        <translation>Lost: status polls %1, transfers %2, pin reads %3</translation>
    </message>
</context>
<context>
    <name>vt441x</name>
    <message>
        <source>接口板出错，请拔下后重新插入</source>
        <translation>Board error: unplug the board and plug it in again</translation>
    </message>
    <message>
        <source>SPI日志无法写入：%1</source>
        <translation>The SPI log cannot be written: %1</translation>
    </message>
    <message>
        <source>接口1</source>
        <translation>Port 1</translation>
    </message>
    <message>
        <source>接口2</source>
        <translation>Port 2</translation>
    </message>
    <message>
        <source>接口速率</source>
        <translation>SPI rate</translation>
    </message>
    <message>
        <source>用户自定义指令</source>
        <translation>Custom command</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Chip</translation>
    </message>
    <message>
        <source>演示程序</source>
        <translation>Demo</translation>
    </message>
    <message>
        <source>目标寄存器</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>最低位位置</source>
        <translation>Lowest digit</translation>
    </message>
    <message>
        <source>显示宽度</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>演示宽度</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>二进制</source>
        <translation>Bin</translation>
    </message>
    <message>
        <source>十进制</source>
        <translation>Dec</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>请选择演示程序</source>
        <translation>Please choose a demo program</translation>
    </message>
    <message>
        <source>输入数据格式或范围错误！
<byte value="xd"/>
<byte value="xd"/>二进制：0b00000000 - 0b11111111
<byte value="xd"/>十进制：0 - 255
<byte value="xd"/>十六进制：0x00 - 0xff</source>
        <translation>Wrong data format or value out of range!
<byte value="xd"/>
<byte value="xd"/>Binary: 0b00000000 - 0b11111111
<byte value="xd"/>Decimal: 0 - 255
<byte value="xd"/>Hexadecimal: 0x00 - 0xff</translation>
    </message>
    <message>
        <source>VT4411 5位模式</source>
        <translation>VT4411 5-digit</translation>
    </message>
    <message>
        <source>VT4411 6位模式</source>
        <translation>VT4411 6-digit</translation>
    </message>
    <message>
        <source>0x00 第0位显示寄存器</source>
        <translation>0x00 Digit 0</translation>
    </message>
    <message>
        <source>0x01 第1位显示寄存器</source>
        <translation>0x01 Digit 1</translation>
    </message>
    <message>
        <source>0x02 第2位显示寄存器</source>
        <translation>0x02 Digit 2</translation>
    </message>
    <message>
        <source>0x03 第3位显示寄存器</source>
        <translation>0x03 Digit 3</translation>
    </message>
    <message>
        <source>0x04 第4位显示寄存器</source>
        <translation>0x04 Digit 4</translation>
    </message>
    <message>
        <source>0x05 第5位显示寄存器</source>
        <translation>0x05 Digit 5</translation>
    </message>
    <message>
        <source>0x06 第6位显示寄存器</source>
        <translation>0x06 Digit 6</translation>
    </message>
    <message>
        <source>0x07 第7位显示寄存器</source>
        <translation>0x07 Digit 7</translation>
    </message>
    <message>
        <source>0x08 第8位显示寄存器</source>
        <translation>0x08 Digit 8</translation>
    </message>
    <message>
        <source>0x09 第9位显示寄存器</source>
        <translation>0x09 Digit 9</translation>
    </message>
    <message>
        <source>0x0a 第10位显示寄存器</source>
        <translation>0x0a Digit 10</translation>
    </message>
    <message>
        <source>0x0b 第11位显示寄存器</source>
        <translation>0x0b Digit 11</translation>
    </message>
    <message>
        <source>0x0c 第12位显示寄存器</source>
        <translation>0x0c Digit 12</translation>
    </message>
    <message>
        <source>0x0d 第13位显示寄存器</source>
        <translation>0x0d Digit 13</translation>
    </message>
    <message>
        <source>0x0e 第14位显示寄存器</source>
        <translation>0x0e Digit 14</translation>
    </message>
    <message>
        <source>0x0f 第15位显示寄存器</source>
        <translation>0x0f Digit 15</translation>
    </message>
    <message>
        <source>0x10 第0位段闪烁控制</source>
        <translation>0x10 Digit 0 segment blink</translation>
    </message>
    <message>
        <source>0x11 第1位段闪烁控制</source>
        <translation>0x11 Digit 1 segment blink</translation>
    </message>
    <message>
        <source>0x12 第2位段闪烁控制</source>
        <translation>0x12 Digit 2 segment blink</translation>
    </message>
    <message>
        <source>0x13 第3位段闪烁控制</source>
        <translation>0x13 Digit 3 segment blink</translation>
    </message>
    <message>
        <source>0x14 第4位段闪烁控制</source>
        <translation>0x14 Digit 4 segment blink</translation>
    </message>
    <message>
        <source>0x15 第5位段闪烁控制</source>
        <translation>0x15 Digit 5 segment blink</translation>
    </message>
    <message>
        <source>0x16 第6位段闪烁控制</source>
        <translation>0x16 Digit 6 segment blink</translation>
    </message>
    <message>
        <source>0x17 第7位段闪烁控制</source>
        <translation>0x17 Digit 7 segment blink</translation>
    </message>
    <message>
        <source>0x18 第0-7位位闪烁控制</source>
        <translation>0x18 Blink digits 0-7</translation>
    </message>
    <message>
        <source>0x19 第8-15位位闪烁控制</source>
        <translation>0x19 Blink digits 8-15</translation>
    </message>
    <message>
        <source>0x1a 闪烁速度控制</source>
        <translation>0x1a Blink speed</translation>
    </message>
    <message>
        <source>0x1b 译码寄存器</source>
        <translation>0x1b Decode</translation>
    </message>
    <message>
        <source>0x1c 段寻址寄存器</source>
        <translation>0x1c Segment address</translation>
    </message>
    <message>
        <source>0x1d 群操作寄存器</source>
        <translation>0x1d Group write</translation>
    </message>
    <message>
        <source>0x1e 扩展位译码</source>
        <translation>0x1e Extended decode</translation>
    </message>
    <message>
        <source>0x20 扩展位映射</source>
        <translation>0x20 Extended map</translation>
    </message>
    <message>
        <source>十进制计数(无引导0)-驱动库函数</source>
        <translation>Decimal count, no leading 0s</translation>
    </message>
    <message>
        <source>十进制计数(保留引导0)-驱动库函数</source>
        <translation>Decimal count with leading 0s</translation>
    </message>
    <message>
        <source>十六进制计数-驱动库函数</source>
        <translation>Hexadecimal count</translation>
    </message>
    <message>
        <source>群写入(全局写入)</source>
        <translation>Group write (all digits)</translation>
    </message>
    <message>
        <source>段寻址指令演示</source>
        <translation>Segment addressing</translation>
    </message>
    <message>
        <source>扩展位数字显示</source>
        <translation>Extended digits</translation>
    </message>
    <message>
        <source>按位闪烁演示</source>
        <translation>Digit blink</translation>
    </message>
    <message>
        <source>单独段闪烁演示</source>
        <translation>Segment blink</translation>
    </message>
    <message>
        <source>显示日期时间</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>注意！无片选型号，另一端口指令将同时
<byte value="xd"/>作用于本口</source>
        <translation>Note! No chip select: the other port&apos;s
<byte value="xd"/>commands act on this chip too</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>报告交换 %1 次，忙 %2 次，SPI传输 %3 次，%4 字节</source>
        <translation>%1 report exchanges, %2 busy, %3 SPI transfers, %4 bytes</translation>
    </message>
    <message>
        <source>亮段 %1</source>
        <translation>lit %1</translation>
    </message>
    <message>
        <source>全暗</source>
        <translation>all dark</translation>
    </message>
    <message>
        <source>闪烁段 %1</source>
        <translation>blinking %1</translation>
    </message>
    <message>
        <source>闪烁位置 %1</source>
        <translation>blinking positions %1</translation>
    </message>
    <message>
        <source>不闪烁</source>
        <translation>no blinking</translation>
    </message>
    <message>
        <source>值 0x%1</source>
        <translation>value 0x%1</translation>
    </message>
    <message>
        <source>位置 %1 = %2</source>
        <translation>position %1 = %2</translation>
    </message>
    <message>
        <source>位置 %1 段 %2 亮</source>
        <translation>position %1 segment %2 lit</translation>
    </message>
    <message>
        <source>位置 %1 段 %2 暗</source>
        <translation>position %1 segment %2 dark</translation>
    </message>
    <message>
        <source>全部位置 %1</source>
        <translation>every position %1</translation>
    </message>
    <message>
        <source>读按键</source>
        <translation>read keys</translation>
    </message>
    <message>
        <source>读按键: 按键字 %1</source>
        <translation>read keys: key word %1</translation>
    </message>
    <message>
        <source>无此寄存器 0x%1</source>
        <translation>no register 0x%1</translation>
    </message>
    <message>
        <source>不完整的指令</source>
        <translation>incomplete command</translation>
    </message>
    <message>
        <source>传输失败</source>
        <translation>transfer failed</translation>
    </message>
    <message>
        <source>…… 此处 %1 次传输未显示</source>
        <translation>... %1 transfers not shown here</translation>
    </message>
    <message>
        <source>预期显示</source>
        <translation>Expected display</translation>
    </message>
    <message>
        <source>型号：%1</source>
        <translation>Model: %1</translation>
    </message>
    <message>
        <source>未知：%1</source>
        <translation>Unknown: %1</translation>
    </message>
    <message>
        <source>显示状态已知</source>
        <translation>Display state known</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>digits</translation>
    </message>
    <message>
        <source>闪烁</source>
        <translation>blinking</translation>
    </message>
    <message>
        <source>扩展位映射</source>
        <translation>extended mapping</translation>
    </message>
    <message>
        <source>SPI指令</source>
        <translation>SPI commands</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>假定：%1</source>
        <translation>Assumed: %1</translation>
    </message>
    <message>
        <source>扩展位译码</source>
        <translation>extended decode</translation>
    </message>
    <message>
        <source>未定义的指令</source>
        <translation>undefined commands</translation>
    </message>
    <message>
        <source>SPI 位速率，现为 %1 kbps（24 至 128 kbps）</source>
        <translation>SPI bit rate, now %1 kbps (24 to 128 kbps)</translation>
    </message>
    <message>
        <source>按键 %1：按下</source>
        <translation>Key %1: pressed</translation>
    </message>
    <message>
        <source>按键 %1：松开</source>
        <translation>Key %1: released</translation>
    </message>
    <message>
        <source>芯片回复的按键状态，只能查看</source>
        <translation>The key as the chip reports it; it can only be read</translation>
    </message>
    <message>
        <source>接口位置图</source>
        <translation>Where the port is on the board</translation>
    </message>
    <message>
        <source>此接口上芯片的型号</source>
        <translation>The model of the chip on this port</translation>
    </message>
    <message>
        <source>要运行的演示程序</source>
        <translation>The demonstration to run</translation>
    </message>
    <message>
        <source>演示程序的设置：最低位所在的位置</source>
        <translation>Demonstration setting: the position of the lowest digit</translation>
    </message>
    <message>
        <source>演示程序的设置：使用的位数</source>
        <translation>Demonstration setting: how many digits it uses</translation>
    </message>
    <message>
        <source>在此接口上运行所选的演示程序</source>
        <translation>Runs the chosen demonstration on this port</translation>
    </message>
    <message>
        <source>停止此接口上运行的演示程序</source>
        <translation>Stops the demonstration running on this port</translation>
    </message>
    <message>
        <source>要写入的寄存器</source>
        <translation>The register to write</translation>
    </message>
    <message>
        <source>要写入的字节，按所选格式输入；回车键与“发送”相同</source>
        <translation>The byte to write, in the chosen format; Return does what Send does</translation>
    </message>
    <message>
        <source>数据以二进制输入，以 0b 开头</source>
        <translation>The data is typed in binary, after 0b</translation>
    </message>
    <message>
        <source>数据以十进制输入</source>
        <translation>The data is typed in decimal</translation>
    </message>
    <message>
        <source>数据以十六进制输入，以 0x 开头</source>
        <translation>The data is typed in hexadecimal, after 0x</translation>
    </message>
    <message>
        <source>把数据写入此接口芯片的目标寄存器</source>
        <translation>Writes the data to the register of this port&apos;s chip</translation>
    </message>
    <message>
        <source>芯片按程序发出的指令应显示的内容。实心为已知；斜线为假定（芯片资料未规定，画的是模拟芯片的选择，寄存器值后加 ~）；连接后未写过的为未知（段画作虚线，寄存器为 ??）。</source>
        <translation>What the chips should show after the commands the program sent them. Solid: known. Hatched: assumed (the chip tables leave it to the chip; drawn as the simulated chip does it, registers followed by ~). Not written since the connection: unknown (segments drawn dashed, registers as ??).</translation>
    </message>
    <message>
        <source>无法使用样式“%1”：它的样式表%2缺失或为空。使用默认外观。</source>
        <translation>The style &quot;%1&quot; cannot be applied: its style sheet %2 is missing or empty. The default look is used.</translation>
    </message>
    <message>
        <source>录制文件无法写入：%1</source>
        <translation>The recording cannot be written: %1</translation>
    </message>
    <message>
        <source>—— 桥接芯片已打开：显示回到未知 ——</source>
        <translation>—— the bridge was opened: the display is unknown again ——</translation>
    </message>
    <message>
        <source>回复 %1：按键 %2 按下</source>
        <translation>reply %1: keys %2 down</translation>
    </message>
    <message>
        <source>回复 %1：无按键按下</source>
        <translation>reply %1: no key down</translation>
    </message>
    <message>
        <source>—— 连接中断：显示回到未知 ——</source>
        <translation>—— the connection was lost: the display is unknown again ——</translation>
    </message>
    <message>
        <source>两个接口</source>
        <translation>Both ports</translation>
    </message>
    <message>
        <source>只看接口1</source>
        <translation>Port 1 only</translation>
    </message>
    <message>
        <source>只看接口2</source>
        <translation>Port 2 only</translation>
    </message>
    <message>
        <source>定格</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>保存…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>保存SPI指令记录</source>
        <translation>Save the SPI commands</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>无法写入&quot;%1&quot;：%2</source>
        <translation>Cannot write &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>—— 记录中此处缺少 %1 次传输：显示回到未知 ——</source>
        <translation>—— %1 transfers missing from the log here: the display is unknown again ——</translation>
    </message>
    <message>
        <source>显示：实时</source>
        <translation>Showing: live</translation>
    </message>
    <message>
        <source>显示：记录末尾</source>
        <translation>Showing: the end of the log</translation>
    </message>
    <message>
        <source>显示：第 %1 条记录之后（%2 ms），黄框为所选指令改变的段；按 Esc 回到实时</source>
        <translation>Showing: right after entry %1 (%2 ms); the segments the selected command changed are framed in yellow; Esc returns to live</translation>
    </message>
    <message>
        <source>所选的行早于保留的 %1 次传输，无法重建当时的显示；按 Esc 回到实时</source>
        <translation>The selected line is older than the %1 transfers kept: the display then cannot be rebuilt; Esc returns to live</translation>
    </message>
    <message>
        <source>回到实时</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>第一条</source>
        <translation>First</translation>
    </message>
    <message>
        <source>上一条</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一条</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>最后一条</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>预期显示 — 回放 %1</source>
        <translation>Expected display — replay of %1</translation>
    </message>
    <message>
        <source>回放 %1：%2 条记录。文件不记录型号：接口1按 %3、接口2按 %4 计算（用 --model1、--model2 指定）。</source>
        <translation>Replay of %1: %2 entries. The file does not record the models: port 1 is taken as %3, port 2 as %4 (choose them with --model1, --model2).</translation>
    </message>
</context>
</TS>
