; Hrust 1.x depacker, compact: speed within a few hundred bytes.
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
; Clobbers: AF, BC, HL, IX, BC', DE'; with 16-bit groups also AF'. IY and
;           HL' are left alone.
; Stack:    see the figures below; the ZX header waits there until the end.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream in order. The next bit group is loaded as soon
;           as the last bit of the current one is taken, as zirp's reader
;           does, so the depacker runs in place at the margin zirp prints
;           (the packed file ends that many bytes past the end of the
;           result). When the end marker's last bit ends a group, the next
;           group is loaded all the same: up to 1 byte (8-bit groups) or 2
;           bytes (16-bit groups) past the end of the packed file are read.
;           While a 16-bit group is loaded, one of its bytes is read twice
;           (and with the low byte first, the high one after it); nothing is
;           written in between.
; Checks:   none; the stream is taken to be one zirp wrote (no length 0 or
;           1 in the long form, at most 6 expansion codes, a coded
;           displacement byte after the class 01 only after the length 3).
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the 12-byte
;           header (16-bit groups, low byte first only).
;
; Bits: ADD A,A hands out the next bit in carry. A holds the bits of the
; current byte but its last one, followed by a sentinel 1 in that bit's
; place, so A runs empty exactly when the last bit is asked for, and at a
; group's end the next group is loaded at once. The sentinel always drops
; out as a set carry: where a bit chooses a branch, a clear carry is a 0 at
; once and only a set one is tested for the empty reservoir (the bits
; taken most often; the others take CALL Z, which is shorter).
; The last bit of a group waits in C', which holds the group's last byte,
; and RR C hands it out. With 16-bit groups the group's other byte waits in
; A' with the first byte's last bit as its carry and NZ, so that byte's end
; is one EX AF,AF'; the spent reservoir is A' with Z.
;
; Fields of fixed width go through a run of steps, each shifting one bit
; into B, entered at the field's width; B's old bits end on top, so 0xFF
; makes a displacement of it. The expandable class enters the run at DE',
; one step earlier for each expansion code.
;
; Presets: where one bit chooses between codes whose fields or lengths
; start from the same value, that value is set once before the bit: BC =
; 0xFF02 after 00 (the preset of 000's and 00111's displacement, the 0xFF
; that 0010's bit turns into 0xFD or 0xFE, the length of 001), BC = 0x0403
; after 01 (the length of 010, and the first length and the count of the
; pairs of 011), B = 0xFE before the class 0's second bit and 0xFF before
; the class 1's. After 01100 the presets 0x0F and 0x10 serve the 4 bits of
; the three-byte code and of the run, told apart by the carry they leave,
; and 0x10 the 7 bits of the long length too.
;
; Matches: the length goes to C (the two-byte match's too), B is free for
; the displacement's bits, and the displacement's classes meet at
; hstc_join with HL = the source, BC = the length and the stream pointer
; stacked, and go on at IX: the copy, or for the long lengths, whose whole
; length waits on the stack, the place that fetches it first. The copy, the
; one-byte match and the three-byte code end in the copy's tail, which takes
; the next code's first bit in line and, at a byte's end, goes on at the
; literal loop's reload.
;
; Where the T-states go (counted per instruction over the corpus, 16le,
; T-states per output byte): 14.6 in the copy's LDI and LDIR, 13.3 in the
; group loads and the kept bits, 13.4 in the field steps, 4.7 in the
; copy's set-up and tail, 7.3 in the literals and the first bit of a code,
; the rest in the decisions between codes. Code in line that a jump
; could replace is worth its bytes only where it runs often: the class
; 01's jump to hstc_join saves 3 bytes for 0.46 T/byte, the long length's
; shared JP 1 byte for 0.09, while the copy's in-line test would give 6
; bytes for about 1.8 (a JR taken at each of its 37 335 runs).
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, interrupts off):
;   size:  16le = 374 bytes, 16le-zxh = 408, 16be = 374, 8 = 358
;   speed: 16le 89.98 T/byte, worst file 127.61 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout);
;          16le-zxh 90.01, 16be 89.98, 8 87.73
;   stack: 6 bytes besides the return address (the long length, the return
;          from a field and from its reservoir's reload); 18 with the ZX
;          header

hstc_depack:
        IF ZXHEADER
        LD A,6                  ; the header as 6 words on the stack, read in
hstc_header:                    ; order: the tail bytes are the last 3
        LD C,(HL)
        INC HL
        LD B,(HL)
        INC HL
        PUSH BC
        DEC A
        JR NZ,hstc_header
        ENDIF
        EXX
        LD DE,hstc_get2         ; 2 high bits in the expandable class
        EXX
        LD IX,hstc_copy
        SCF
        CALL hstc_load
hstc_literal:                   ; the first byte is stored as it is, then
        LDI                     ; each literal (1)
hstc_loop:
; A bit that chooses a branch: a clear carry is a 0 at once, since the
; sentinel always drops out as a set one; a set carry with NZ is a 1.
        ADD A,A
        JR NC,hstc_0
        JP NZ,hstc_literal
hstc_reload:
        IF BITS16
        EX AF,AF'               ; the reservoir's reload in line up to the
        CALL Z,hstc_load        ; group's end
        ELSE
        CALL hstc_next
        ENDIF
        JR C,hstc_literal
hstc_0:
        ADD A,A
        JR NC,hstc_00
        JP NZ,hstc_01
        IF BITS16
        EX AF,AF'
        CALL Z,hstc_load
        ELSE
        CALL hstc_next
        ENDIF
        JP C,hstc_01
hstc_00:                        ; B = 0xFF for the displacements of 000 and
        LD BC,0xFF02            ; 00111 and for 0010's bit, C = 2 for 001
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_001
hstc_000:                       ; 000: one byte from 1 to 8 back
        CALL hstc_get3
        PUSH HL
        LD L,B
        LD H,0xFF
        ADD HL,DE
        LDI
        JR hstc_tail

hstc_001:                       ; two bytes, the displacement by the
        ADD A,A                 ; match's classes
        CALL Z,hstc_next
        JR NC,hstc_0010
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_d10           ; 00111: 1 to 32 back
        JR hstc_d01             ; 00110: a byte, as after the class 01
hstc_0010:                      ; 00101: 257 to 512 back, 00100: 513 to 768:
        CALL hstc_get1          ; B = 0xFE + the bit, then 0xFD + it
        DEC B
        JR hstc_byte

hstc_long:                      ; the whole length waits under the stream
        EX (SP),HL              ; pointer
        POP BC
        EX (SP),HL
        PUSH BC
        LD B,H
        LD C,L
        POP HL
        LD IX,hstc_copy         ; and on into the copy

hstc_copy:                      ; the copy, and the next code's first bit
        LDI                     ; here rather than a jump to it; every length
        LDIR                    ; is 2 or more, and LDI costs less
hstc_tail:
        POP HL
hstc_code:                      ; as at hstc_loop
        ADD A,A
        JR NC,hstc_0
        JP NZ,hstc_literal
        JR hstc_reload          ; the byte's end, rare here

hstc_coded:                     ; A = the coded byte, B = the bits, C = the
        RLCA                    ; key: 2 after 00110, 3 after 010 and the
        XOR C                   ; class 01 (zirp writes the coded byte only
        INC A                   ; there); 0xFF only for 0xFE after 00110,
        JR Z,hstc_expand        ; the expansion
        SUB 16
        LD C,A
        LD A,B
hstc_three:                     ; C: the displacement, 1 to 79 back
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
        JR hstc_tail

hstc_expand:                    ; one more high bit from now on: the far
        LD A,B                  ; class enters its steps one step earlier
        EXX
        LD B,6                  ; a step's bytes
hstc_step_back:
        DEC DE
        DJNZ hstc_step_back
        EXX
        JR hstc_code

hstc_01:                        ; C = 3 for 010, and for 011 with B = 4
        LD BC,0x0403            ; pairs of 11 at most
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_pair
hstc_010:                       ; 010: 3 bytes
hstc_disp:                      ; C: the length; the displacement code
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_d1
hstc_d0:                        ; 00: 257 to 512 back
        LD B,0xFE
        ADD A,A
        CALL Z,hstc_next
        JR NC,hstc_byte
hstc_d01:                       ; 01: 33 to 256 back, or a coded byte
        LD B,A
        LD A,(HL)
        INC HL
        CP 0xE0
        JR NC,hstc_coded
        PUSH HL
        LD L,A
        LD A,B
        LD H,0xFF
        JR hstc_join
hstc_d1:
        LD B,0xFF
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_far
hstc_d10:                       ; 10: 1 to 32 back, B = 0xFF
        CALL hstc_get5
        PUSH HL
        LD L,B
        LD H,0xFF
        JR hstc_join
hstc_far:                       ; 11: the expandable class
        CALL hstc_getfar        ; B = the high byte
hstc_byte:                      ; B: the high byte, the low byte next
        INC HL                  ; the low byte straight into L
        PUSH HL
        DEC HL
        LD L,(HL)
        LD H,B
hstc_join:
        LD B,0                  ; BC = the length
        ADD HL,DE
        JP (IX)

hstc_pair1:                     ; a pair 1x: 2 more, and after 11 one more
        INC C                   ; and another pair, four at most
        INC C
        ADD A,A
        CALL Z,hstc_next
        JR NC,hstc_disp
        DJNZ hstc_pair11
hstc_pair01:                    ; 01, or the fourth pair 11: 1 more
        INC C
        JR hstc_disp
hstc_pair11:                    ; a pair 11: 1 more
        INC C
hstc_pair:                      ; 011: 3 and the pairs; 00 first is 01100
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_pair1
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_pair01
        BIT 2,B
        JR Z,hstc_disp
; 01100: 1 and 4 bits, three bytes; 01 and 4 bits, a run; 00 and 7 bits v:
; 15 is the end marker, below 15 the high byte of the length (its low byte
; follows), 16 and up the length itself. The 4 bits of the first two come
; through one call, the preset telling them apart by the carry it leaves.
        LD B,0x0F               ; 011001: B = 0xF0 + x, 1 to 16 back
        ADD A,A
        CALL Z,hstc_next
        JR C,hstc_4bits
        LD B,0x10               ; 0110001: B = x, a run of 2x + 12 bytes;
        ADD A,A                 ; 0110000: B = v
        CALL Z,hstc_next
        JR C,hstc_4bits
        CALL hstc_get7
        LD C,A
        LD A,B
        CP 15
        LD A,C
        LD C,B
        IF ZXHEADER
        JP Z,hstc_end
        ELSE
        RET Z                   ; the end marker
        ENDIF
        JR NC,hstc_length       ; 16 to 127
        LD C,(HL)               ; B: the high byte, the low byte next
        INC HL
        PUSH BC
        LD IX,hstc_long
hstc_length:
        JP hstc_disp
hstc_4bits:
        CALL hstc_get4
        LD C,B
        JP NC,hstc_three
        RL C                    ; 2x + 1: the 1 of 0x10 comes out last
        LD B,0
        LDIR
        LD C,11
        LDIR
        JP hstc_loop

hstc_end:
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

hstc_getfar:                    ; enters the steps for the expandable class
        EXX
        PUSH DE
        EXX
        RET
; Fields: each step shifts one bit into B, so B's old bits end on top.
hstc_get8:
        ADD A,A
        CALL Z,hstc_next
        RL B
hstc_get7:
        ADD A,A
        CALL Z,hstc_next
        RL B
hstc_get6:
        ADD A,A
        CALL Z,hstc_next
        RL B
hstc_get5:
        ADD A,A
        CALL Z,hstc_next
        RL B
hstc_get4:
        ADD A,A
        CALL Z,hstc_next
        RL B
hstc_get3:
        ADD A,A
        CALL Z,hstc_next
        RL B
hstc_get2:
        ADD A,A
        CALL Z,hstc_next
        RL B
hstc_get1:
        ADD A,A
        CALL Z,hstc_next
        RL B
        RET

hstc_next:                      ; the sentinel dropped out: the kept bit is next
        IF BITS16
        EX AF,AF'               ; the second byte, with the first's last bit
        RET NZ                  ; in carry; Z: the spent reservoir, carry set
hstc_load:                      ; the next group, carry set
        IF BIGEND
        LD A,(HL)               ; the byte with the first bits
        EXX
        LD B,A
        EXX
        RR A                    ; its last bit in carry, NZ from the carry
        INC HL                  ; that came in
        LD A,(HL)               ; the byte with the later bits
        SET 0,A
        EX AF,AF'               ; waits with both
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the last bit of the group before
        LD C,A
        LD A,B
        EXX
        ELSE
        LD A,(HL)               ; the byte with the later bits
        EXX
        LD B,A
        EXX
        INC HL
        LD A,(HL)               ; the byte with the first bits: its last bit
        RR A                    ; in carry, NZ from the carry that came in
        EXX
        LD A,B
        SET 0,A
        EX AF,AF'               ; the second byte waits with both
        RR C                    ; the last bit of the group before
        LD C,B
        EXX
        LD A,(HL)
        INC HL
        ENDIF
        SET 0,A                 ; the sentinel, in place of the kept bit
        RET
        ELSE
hstc_load:
        LD A,(HL)
        INC HL
        EXX                     ; the last bit of the byte before
        RR C
        LD C,A
        SET 0,A                 ; the sentinel, in place of the kept bit
        EXX
        RET
        ENDIF
