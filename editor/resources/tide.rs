//! A small tide estimate: the height of the water at a given time, from the
//! times and heights of the surrounding high and low water.

use std::f64::consts::PI;
use std::fmt;

/// One turning point of the tide.
#[derive(Clone, Copy, Debug)]
pub struct Turn {
    /// Minutes after midnight.
    pub minute: u32,
    /// Height above chart datum, in metres.
    pub height: f64,
}

#[derive(Debug, PartialEq)]
pub enum TideError {
    OutOfRange,
    SameTime,
}

impl fmt::Display for TideError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            TideError::OutOfRange => write!(f, "time is outside the two turns"),
            TideError::SameTime => write!(f, "the two turns are at the same time"),
        }
    }
}

/// The height at `minute`, following a cosine curve between two turns.
pub fn height_at(a: Turn, b: Turn, minute: u32) -> Result<f64, TideError> {
    if a.minute == b.minute {
        return Err(TideError::SameTime);
    }
    let (start, end) = if a.minute < b.minute { (a, b) } else { (b, a) };
    if minute < start.minute || minute > end.minute {
        return Err(TideError::OutOfRange);
    }
    let t = f64::from(minute - start.minute) / f64::from(end.minute - start.minute);
    let mix = (1.0 - (PI * t).cos()) / 2.0;
    Ok(start.height + (end.height - start.height) * mix)
}

fn clock(minute: u32) -> String {
    format!("{:02}:{:02}", minute / 60, minute % 60)
}

fn main() {
    let low = Turn { minute: 15 * 60 + 10, height: 0.8 };
    let high = Turn { minute: 21 * 60 + 25, height: 4.6 };
    for minute in (19 * 60..=20 * 60).step_by(15) {
        match height_at(low, high, minute) {
            Ok(h) => println!("{}  {:.2} m", clock(minute), h),
            Err(e) => eprintln!("{}: {}", clock(minute), e),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn ends_are_the_turns() {
        let a = Turn { minute: 0, height: 1.0 };
        let b = Turn { minute: 360, height: 3.0 };
        assert_eq!(height_at(a, b, 0), Ok(1.0));
        assert_eq!(height_at(a, b, 360), Ok(3.0));
        assert_eq!(height_at(a, b, 361), Err(TideError::OutOfRange));
    }
}
