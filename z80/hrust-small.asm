; Hrust 1.x depacker, size first.
;
; Part of zirp. You may use it in any production, commercial or not, under
; the zlib licence (zirp's LICENSE file), which follows:
;
; Copyright (c) 2026 the zirp developers
;
; This software is provided 'as-is', without any express or implied
; warranty. In no event will the authors be held liable for any damages
; arising from the use of this software.
;
; Permission is granted to anyone to use this software for any purpose,
; including commercial applications, and to alter it and redistribute it
; freely, subject to the following restrictions:
;
; 1. The origin of this software must not be misrepresented; you must not
;    claim that you wrote the original software. If you use this software
;    in a product, an acknowledgment in the product documentation would be
;    appreciated but is not required.
; 2. Altered source versions must be plainly marked as such, and must not be
;    misrepresented as being the original software.
; 3. This notice may not be removed or altered from any source distribution.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, BC'; with 16-bit groups also AF'. IX, IY, DE' and
;           HL' are left alone.
; Stack:    see the figures below; the ZX header waits there until the end.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream strictly in order. The next bit group is loaded
;           as soon as the last bit of the current one is taken, as zirp's
;           reader does, so the depacker runs in place at the margin zirp
;           prints (the packed file ends that many bytes past the end of the
;           result). When the end marker's last bit ends a group, the next
;           group is loaded all the same: up to 1 byte (8-bit groups) or 2
;           bytes (16-bit groups) past the end of the packed file are read.
; Checks:   none; the stream is taken to be one zirp wrote (no length 0 in
;           the long form, at most 6 expansion codes, a coded displacement
;           byte after the class 01 only after the length 3, no high byte
;           0xFF in the expandable class).
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the 12-byte
;           header (16-bit groups, low byte first only).
;
; Bits: A holds the bits of the current byte of the group followed by a
; sentinel 1 that stands where the byte's last bit was; the whole byte waits
; in B', and RR B hands out that last bit when the sentinel drops out. So a
; byte ends exactly when its last bit is asked for, and at a group's end the
; next group is loaded at once. With 16-bit groups the byte with the later
; bits waits in A' with carry clear; A' is the spent reservoir, with carry
; set, when none waits. C' is the expandable displacement class's high bits
; as a sentinel byte: its top zero bits, one per high bit read, end with a 1
; that drops out after the last.
;
; Codes: the flag, the two bits after a 0 and the first bit of each pair of
; a length are tested in line (ADD A,A and CALL Z), the bits read most
; often; the rarer single bits go through hsts_getbit, the fields through
; hsts_getbits. After the flag 0, BC = 2 serves three codes: it is the
; length of 001, one more than that of 000 and one less than that of 010.
; After 011 the length is 2-bit pairs, C summing it as the bits come (a 1
; first adds 2, a 1 second 1 more, a pair 11 1 more again, as does the 011
; that opens them), B counting down the four pairs of 11 that a length may
; have; a first pair of 00 (01100) opens the three-byte code, the run and
; the long length. The displacement class of a match sits one above the
; two-byte match's: C = 0xFD + the class after a length (0 for the
; expandable class), 0xFC + the class after 001.
;
; Where the T-states go (counted per instruction over the corpus, default
; layout, T-states per output byte): 19 in LDIR and LDI, 27 in
; hsts_getbits (a 2-bit class alone takes about 100 T-states through it),
; 14 in the group loads and the kept bits, 21 in the bits in line and their
; branches, 12 in the copy's set-up and return, 25 in the rest of the
; decisions between codes. Each bit moved from in line to hsts_getbit saves
; a byte and costs 18 T-states a time it is read; measured at 236 bytes,
; 1.64 T/byte for the third bit of a code, 1.91 for the first of a pair,
; 2.55 for the second of a code (the flag costs more still).
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  16le = 236 bytes, 8 = 229, 16be = 237, 16le-zxh = 270
;   speed: 117.96 T/byte over the corpus, worst file 175.37 T/byte
;          (font_gdc_4fonts_4x768.bin)
;   stack: 6 bytes besides the return address; 18 with the ZX header

hsts_depack:
        IF ZXHEADER
        LD A,6                  ; the header as 6 words on the stack, read in
hsts_header:                    ; order: the tail bytes are the last 3
        LD C,(HL)
        INC HL
        LD B,(HL)
        INC HL
        PUSH BC
        DEC A
        JR NZ,hsts_header
        ENDIF
        EXX
        LD C,0x7F               ; 2 high bits in the expandable class
        EXX
        CALL hsts_load
hsts_literal:                   ; the first byte is stored as it is, then
        LDI                     ; each literal (1)
hsts_loop:
        ADD A,A
        CALL Z,hsts_next
        JR C,hsts_literal
        LD BC,2                 ; the length of 001, and of 010 less 1
        ADD A,A
        CALL Z,hsts_next
        JR NC,hsts_00
        ADD A,A
        CALL Z,hsts_next
        JR NC,hsts_pair01       ; 010: 3 bytes
        LD B,4                  ; 011: pairs of 11 may follow, four at most
hsts_pair11:                    ; 011, or a pair 11: 1 more
        INC C
hsts_pair:                      ; pairs, four of 11 at most: bits in line,
        ADD A,A                 ; faster than a 2-bit field through the call
        CALL Z,hsts_next
        JR NC,hsts_pair0
        INC C
        INC C
        CALL hsts_getbit        ; the least taken of the bits in line
        JR NC,hsts_push         ; 10: 2 more
        DJNZ hsts_pair11
hsts_pair01:                    ; 01, or the fourth pair 11: 1 more
        INC C
hsts_push:                      ; C: the length; B counted the pairs
        LD B,0
hsts_push3:                     ; BC: the length
        PUSH BC
        CALL hsts_getclass      ; C = 0xFC + the class
        INC C                   ; a match's classes sit one above the
        JR NZ,hsts_class        ; two-byte match's: 11 is the expandable one
hsts_far:                       ; the expandable class
        EXX
        PUSH BC
        EXX
        POP BC
        CALL hsts_getbits       ; C = the high byte: never 0xFF, as zirp
        JR hsts_byte            ; takes 01 for those
hsts_near1:                     ; 000: one byte from 1 to 8 back
        DEC C                   ; BC = 1
        PUSH BC
        LD C,0x3F
        DEFB 0xDA               ; JP C over the next two bytes: carry is clear
hsts_disp5:
        LD C,0x0F
hsts_near:                      ; C: the preset of a short displacement
        CALL hsts_getbits
hsts_high_ff:
        LD B,0xFF
hsts_copy:                      ; BC: the displacement; the length on the stack
        EX (SP),HL
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        POP BC
        LDIR
hsts_tail:
        POP HL
hsts_next_code:
        JR hsts_loop

hsts_pair0:                     ; a pair 0x
        CALL hsts_getbit
        JR C,hsts_pair01
        BIT 2,B                 ; 00 ends the length but as the first pair
        JR Z,hsts_push
hsts_special:
; after 01100: 1 and 4 bits, three bytes; 01 and 4 bits, a run; 00 and
; 7 bits v: 15 is the end marker, below 15 the high byte of the length
; (its low byte follows), 16 and up the length itself. One loop tests both
; bits: B is what hsts_4bits's DJNZ needs, 2 for three bytes, 1 for a run.
        LD BC,0x021F            ; C = 0xF0 + x, the displacement
hsts_special_bit:
        CALL hsts_getbit
        JR C,hsts_4bits
        LD C,0x10               ; C = x, the run's
        DJNZ hsts_special_bit
        LD C,2
        CALL hsts_getbits
        LD B,A
        LD A,C
        CP 15
        IF ZXHEADER
        JP Z,hsts_end
        ELSE
        RET Z                   ; the end marker
        ENDIF
        LD A,B
        JR NC,hsts_push         ; 16 and up: B = 0 there
        LD B,C
        LD C,(HL)
        INC HL
        JR hsts_push3

hsts_4bits:
        CALL hsts_getbits
        DJNZ hsts_three         ; B = 2 for the three-byte code, 1 for the run
        RL C                    ; 2x + 12 bytes: 2x + 1 (the preset's 1
        LDIR                    ; comes back in from carry) and then 11
        LD C,11
        LDIR
        JR hsts_next_code

hsts_00:                        ; BC = 2
        CALL hsts_getbit
        JR NC,hsts_near1
        PUSH BC                 ; 001: two bytes, a class of two bits
        CALL hsts_getclass
hsts_class:                     ; 0xFF: 5 bits, 0xFE: 33 to 256 back,
        INC C                   ; 0xFD: 257 to 512, 0xFC: 513 to 768
        JR Z,hsts_disp5
hsts_byte:                      ; C: the high byte of the displacement
        LD B,C
        INC C
        LD C,(HL)               ; flags still from INC C: Z for the class
        INC HL                  ; that may hold a coded byte
        JR NZ,hsts_copy
        LD B,A                  ; the reservoir, kept in B by both ways
        LD A,C
        CP 0xE0
        LD A,B
        JR C,hsts_high_ff
hsts_coded:                     ; 0xE0 and up: no match after all
        LD A,C
        RLCA
        EX (SP),HL              ; L = 2 after 00110, 3 after 010 and class
        XOR L                   ; 01 (zirp writes the coded byte only
        POP HL                  ; there), which is the key; 0xFF only for
        INC A                   ; 0xFE after 00110, the expansion
        JR Z,hsts_expand
        SUB 16
        LD C,A
        LD A,B
hsts_three:                     ; C: the displacement, 1 to 79 back
        LD B,(HL)               ; the middle byte is read before anything is
        INC HL                  ; written, as zirp's reader does
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI                     ; C stays above 0, so B survives
        EX DE,HL
        LD (HL),B
        INC HL
        EX DE,HL
        INC HL
        LDI
        JR hsts_tail

hsts_expand:                    ; 0xFE: one more high bit from now on
        LD A,B
        EXX
        SRL C
        EXX
        JR hsts_next_code

hsts_end:
        IF ZXHEADER
        POP BC                  ; the last two tail bytes
        POP HL
        EX (SP),HL              ; HL = the first two, the middle two kept
        EX DE,HL
        LD (HL),E
        INC HL
        LD (HL),D
        INC HL
        POP DE
        LD (HL),E
        INC HL
        LD (HL),D
        INC HL
        LD (HL),C
        INC HL
        LD (HL),B
        INC HL
        POP DE                  ; the header's first 6 bytes
        POP DE
        POP DE
        EX DE,HL
        RET
        ENDIF

hsts_getclass:                  ; the 2 bits of a displacement class
        LD C,0x7F
hsts_getbits:                   ; shifts bits into C until its preset 1 drops out
        ADD A,A
        CALL Z,hsts_next
        RL C
        JR NC,hsts_getbits
        RET

hsts_getbit:
        ADD A,A
        RET NZ
hsts_next:                      ; the sentinel dropped out: the kept bit is next
        IF BITS16
        EX AF,AF'               ; the byte that waits, or the spent reservoir
        JR NC,hsts_use
hsts_load:                      ; the next group
        LD A,(HL)
        INC HL
        IF BIGEND
        EX AF,AF'               ; the high byte came first
        LD A,(HL)
        INC HL
        OR A                    ; carry clear: it waits
        EX AF,AF'
        ELSE
        OR A                    ; the low byte came first, its bits later;
        EX AF,AF'               ; carry clear: it waits
        LD A,(HL)
        INC HL
        ENDIF
        ELSE
hsts_load:
        LD A,(HL)
        INC HL
        ENDIF
hsts_use:
        EXX                     ; the last bit of the byte before
        RR B
        LD B,A
        SET 0,A                 ; the sentinel, in place of the kept bit
        EXX
        RET
