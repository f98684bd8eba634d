##
## VT441x Tester: the chip's commands on the board's SPI wire, in the program's words.
##

'''
This decoder stacks on top of the 'spi' decoder and shows each command of a VT441x
seven-segment display driver chip (an address byte, then a data byte, under one chip select)
as VT441x Tester shows it: the register's name from the chip tables and what its data means,
in Chinese and in English, and the key word the chip answers to a key read.
'''

from .pd import Decoder
